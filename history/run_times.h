// The times runs are named by: printed in ISO 8601 local time to the second,
// and read back from that, from a date, or from an age.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

// "2026-12-01T03:00:12", in local time.
std::string RunTimeText(std::int64_t seconds);

// The latest time WHEN names, in seconds since 1970: a run's time as
// RunTimeText prints it (that second), a date "2026-12-01" (the end of that
// day, so the day's run is named), or an age "7d", "4w", "6m" before `now`.
// Nothing when the text is none of these.
std::optional<std::int64_t> WhenLimit(std::string_view when, std::int64_t now);

// The start of the day a date names, or of the second a run's time names;
// for --forget-before. Nothing when the text is neither.
std::optional<std::int64_t> DateStart(std::string_view date);

}  // namespace tolvane
