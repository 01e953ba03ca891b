// Which drive a directory lies on, for the options dialog's drive list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

// The drive that holds `path`: the longest drive root that is a prefix of it
// (on Windows compared without regard to case).
std::string DriveOf(const std::vector<std::string>& drives, std::string_view path);

}  // namespace tolvane
