/*
 * Reads a root's remembered runs from the history database, and builds a comparison of the tree
 * with one chosen run. An empty database path means the database's default path. Neither function
 * throws: a missing database, a root without runs, or any exception while reading leaves its text
 * in `problem`. Windows builds only set `problem`.
 */
#include "cli/browser_history.h"

#ifndef _WIN32
#include "history/history_database.h"
#include "history/run_times.h"
#endif

namespace tolvane::cli {

std::vector<RootRun> RunsOfRoot(const std::string& database, const std::string& root,
                                std::string& problem) {
    std::vector<RootRun> runs;
#ifdef _WIN32
    (void)database;
    (void)root;
    problem = "H: this build keeps no history of runs";
#else
    const std::string path = database.empty() ? HistoryDatabase::DefaultPath() : database;
    // A database that is not there gets its own message, telling how to start one, before any
    // attempt to open it.
    if (!HistoryDatabase::Exists(path)) {
        problem = "H: no history of runs yet (tolvane-scan --record ROOT keeps one)";
        return runs;
    }
    try {
        const HistoryDatabase db(path, false);
        for (const RememberedRun& r : db.Runs(root)) {
            runs.push_back({r.id, RunTimeText(r.facts.started), r.facts.total, r.facts.measure});
        }
        // An empty list with no other message still gets a reason.
        if (runs.empty()) problem = "H: no remembered run of this root";
    } catch (const std::exception& e) {
        problem = std::string("H: ") + e.what();
    }
#endif
    return runs;
}

std::unique_ptr<TreeComparison> CompareWithRun(const DirectoryTree& tree,
                                               const std::string& database, std::int64_t run,
                                               std::string& problem) {
#ifdef _WIN32
    (void)tree;
    (void)database;
    (void)run;
    problem = "H: this build keeps no history of runs";
    return nullptr;
#else
    const std::string path = database.empty() ? HistoryDatabase::DefaultPath() : database;
    try {
        const HistoryDatabase db(path, false);
        // The run is read in the tree's unit, so the comparison is built with the tree and the run
        // in the same unit.
        return std::make_unique<TreeComparison>(tree, db.ReadRun(run, tree.Unit()));
    } catch (const std::exception& e) {
        problem = std::string("H: ") + e.what();
    }
    return nullptr;
#endif
}

}  // namespace tolvane::cli
