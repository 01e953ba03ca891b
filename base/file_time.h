// A file's last modification time in whole seconds since 1970 (before it:
// negative), as the walk reads it and the stores keep it.
#pragma once

#include <cstdint>
#include <limits>

namespace tolvane {

using FileTime = std::int64_t;

// No time was read: an entry that could not be stat'ed, a scan that holds
// none. Sorts before every real time, so "newest" never picks it.
inline constexpr FileTime kUnknownTime = std::numeric_limits<FileTime>::min();

}  // namespace tolvane
