// The history of runs on the command line: --record and --since beside a
// walk, and --runs, --trend, --since with --until and --forget-before on
// their own.
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "cli/arguments.h"
#include "compare/data_file.h"
#include "model/directory_tree.h"

namespace tolvane {
class HistoryDatabase;
struct PreviousState;
}  // namespace tolvane

namespace tolvane::cli {

// The history's part of a walk: opened before it (a history that cannot be
// used stops the program before an hour's walk), asked after it.
class WalkHistory {
  public:
    WalkHistory();
    ~WalkHistory();
    // Opens the history and reads --since's run; false after saying why on
    // standard error. `root` is the walk's absolute root.
    bool Prepare(const Options& options, const std::string& root);
    // --since's run, as the old side of the comparison, and its name.
    const std::optional<DataFile>& Then() const { return then_; }
    const std::string& ThenName() const { return thenName_; }
    // Remembers the finished walk when --record asks; false after saying why.
    bool Record(const Options& options, const DirectoryTree& tree, std::int64_t started,
                std::uint64_t unreadDirectories, std::uint64_t unreadEntries);

  private:
    std::unique_ptr<HistoryDatabase> db_;
    // What the root's earlier runs left, read on another thread during the
    // walk so the record after it only compares.
    std::future<std::unique_ptr<PreviousState>> previous_;
    std::optional<DataFile> then_;
    std::string thenName_;
};

// The history mode (--runs, --trend, --since with --until, --forget-before).
// Returns the exit status.
int RunHistory(const Arguments& args);

// The usage error of history options that do not go together; empty when
// they do.
std::string HistoryCombinationProblem(const Arguments& args);

}  // namespace tolvane::cli
