// The drives the options dialog offers: on Linux, the mount points of file
// systems that hold data. Kept behind one function so a shared core version
// can take its place.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolvane::ui {

std::vector<std::string> ListDrives();

// The same, from the text of a mounts table (/proc/self/mounts format).
std::vector<std::string> DrivesFromMounts(std::string_view mounts);

// The drive that holds `path`: the longest mount point that is a prefix of it.
std::string DriveOf(const std::vector<std::string>& drives, std::string_view path);

}  // namespace tolvane::ui
