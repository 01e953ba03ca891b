// A file's last modification time in whole seconds since 1970 (before it:
// negative), as the walk reads it and the stores keep it.
#pragma once

#include <cstdint>
#include <ctime>
#include <limits>

namespace tolvane {

using FileTime = std::int64_t;

// No time was read: an entry that could not be stat'ed, a scan that holds
// none. Sorts before every real time, so "newest" never picks it.
inline constexpr FileTime kUnknownTime = std::numeric_limits<FileTime>::min();

// The first second of the year 1 and the last of the year 9999, UTC. A time
// outside them is no file's (a damaged inode, 2^63 - 1 in a scan from
// elsewhere) and no calendar shows it: it is not known.
inline constexpr FileTime kEarliestTime = -62135596800;
inline constexpr FileTime kLatestTime = 253402300799;
inline constexpr FileTime KnownTime(FileTime time) {
    return time < kEarliestTime || time > kLatestTime ? kUnknownTime : time;
}

// The calendar parts of a time, in local time or UTC, without the shared
// buffer of std::localtime (the views compute off the window's thread).
// Windows has the same calls under other names, arguments reversed.
inline bool CalendarParts(std::time_t seconds, bool utc, std::tm& parts) {
#ifdef _WIN32
    return (utc ? gmtime_s(&parts, &seconds) : localtime_s(&parts, &seconds)) == 0;
#else
    return (utc ? gmtime_r(&seconds, &parts) : localtime_r(&seconds, &parts)) != nullptr;
#endif
}

}  // namespace tolvane
