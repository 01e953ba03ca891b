// The browser's H: its Change column against a remembered run of the root
// (the history of runs, --history-db honoured), the latest first, another
// picked from the list of that root's runs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "compare/tree_comparison.h"
#include "model/directory_tree.h"
#include "model/size_unit.h"

namespace tolvane::cli {

struct RootRun {
    std::int64_t id = 0;
    std::string when;  // as --runs prints it
    std::uint64_t total = 0;
    Measure measure = Measure::kLength;
};

// The runs of `root`, newest first; `problem` says why there are none.
std::vector<RootRun> RunsOfRoot(const std::string& database, const std::string& root,
                                std::string& problem);

// The tree against one of them; null and `problem` when it cannot be read.
std::unique_ptr<TreeComparison> CompareWithRun(const DirectoryTree& tree,
                                               const std::string& database, std::int64_t run,
                                               std::string& problem);

}  // namespace tolvane::cli
