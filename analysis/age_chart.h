// Where the space of a run or of a subtree is by the files' last
// modification: a bar for each year, and one for each of the last twelve
// months.
#pragma once

#include <vector>

#include "analysis/file_change.h"
#include "analysis/file_scope.h"

namespace tolvane {

// Which calendar the years and months follow.
enum class TimeZone { kLocal, kUtc };

struct AgeBar {
    Period period;
    int year = 0;             // 0 for the bar of unknown times
    int month = 0;            // 1 to 12 for a month's bar, 0 for a year's
    std::uint64_t total = 0;  // in the scope's measure
    std::uint64_t files = 0;
    // Of the total, what is new or modified since a compared run (with a
    // FileChange only).
    std::uint64_t added = 0;
    std::uint64_t addedFiles = 0;
};

struct AgeChart {
    // Every year from the oldest file's to the newest's (this year at least),
    // oldest first, empty years included. At most a century either way of
    // this year: the first bar also holds anything older, the last anything
    // later.
    std::vector<AgeBar> years;
    // This month and the eleven before it, oldest first. Their files are in
    // the years' bars too.
    std::vector<AgeBar> months;
    AgeBar unknown;  // files whose time the walk or the scan does not know
    std::uint64_t total = 0;
    std::uint64_t added = 0;  // with a FileChange
};

// The calendar's months as times: the first second of the month, which may
// be given past December or before January (month 13 is next January).
FileTime MonthStart(int year, int month, TimeZone zone);

// With `change`, each period's files new or modified since the compared run
// are added up too: what was added in that period.
AgeChart AgesOf(const FileScope& scope, FileTime now, TimeZone zone = TimeZone::kLocal,
                const FileChange* change = nullptr);

}  // namespace tolvane
