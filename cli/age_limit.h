// --older-than and --newer-than: an age as people write it ("30d", "6m",
// "2y", or a date), and the period of modification times it leaves in.
#pragma once

#include <limits>
#include <optional>
#include <string_view>

#include "analysis/file_scope.h"

namespace tolvane::cli {

// The moment `age` before `now`: N followed by d (days), w (weeks), m
// (calendar months) or y (calendar years), or a local date YYYY-MM-DD (its
// first second). Empty when it reads as neither.
std::optional<FileTime> AgeLimit(std::string_view age, FileTime now);

// The times --older-than (before `olderThan`) and --newer-than (from
// `newerThan` on) leave in; an unknown time is in neither.
struct AgeFilter {
    std::optional<FileTime> olderThan;
    std::optional<FileTime> newerThan;
    bool Any() const { return olderThan.has_value() || newerThan.has_value(); }
    Period Times() const {
        return {newerThan ? *newerThan : kUnknownTime + 1,
                olderThan ? *olderThan : std::numeric_limits<FileTime>::max()};
    }
};

}  // namespace tolvane::cli
