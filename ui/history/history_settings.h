// Where the window keeps its history of runs and how long: the database
// file (the command line's own by default, so both programs share one
// history) and how old a run may grow before a record forgets it. Kept in
// the user's settings; the options dialog's own choices are not.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tolvane::ui {

struct HistorySettings {
    enum class Period { kDays, kMonths };
    std::string database;  // bytes; never empty once loaded
    int keep = 0;          // 0: every run is kept
    Period period = Period::kMonths;

    // The start time before which runs are forgotten after a record, for a
    // record at `now` (seconds since 1970); nothing when all are kept.
    std::optional<std::int64_t> ForgetLimit(std::int64_t now) const;

    // The stored settings, or the defaults.
    static HistorySettings Load();
    void Save() const;
};

}  // namespace tolvane::ui
