// What the command line asks of the history of runs.
#pragma once

#include <string>

namespace tolvane::cli {

struct HistoryOptions {
    std::string database;      // --history-db; empty: the user's own
    bool record = false;       // --record
    bool runs = false;         // --runs
    std::string since;         // --since WHEN
    std::string until;         // --until WHEN
    std::string trend;         // --trend PATH
    std::string forgetBefore;  // --forget-before DATE
    // A walk that needs its finished tree kept for the history.
    bool NeedsTree() const { return record || !since.empty(); }
};

}  // namespace tolvane::cli
