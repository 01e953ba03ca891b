// The runs a user asked to remember, in one SQLite file. Each run keeps its
// root, times, counting options and totals; each directory's total, file
// count and newest modification are kept only where they differ from the run
// before of the same root (and a "gone" row where a directory went), so a
// nightly run where little changed adds little. Paths are kept once, each as
// its parent and its name's bytes. A run is written in one transaction: one
// killed half-way leaves nothing of itself and every earlier run whole.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compare/change_report.h"
#include "compare/data_file.h"
#include "history/sqlite_statement.h"
#include "history/state_snapshot.h"
#include "model/directory_tree.h"
#include "model/size_unit.h"

struct sqlite3;

namespace tolvane {

// What a run was asked and what it found, besides its directories.
struct RunFacts {
    std::string root;
    std::int64_t started = 0;  // seconds since 1970
    std::int64_t ended = 0;
    Measure measure = Measure::kLength;
    bool countLinksOnce = false;
    // The exclusions as given, one a line ("caches" for CACHEDIR.TAG).
    std::string exclusions;
    std::uint64_t total = 0;  // the root's total, in bytes of the measure
    std::uint64_t files = 0;
    std::uint64_t directories = 0;
    // What could not be read: directories, and other entries.
    std::uint64_t unreadDirectories = 0;
    std::uint64_t unreadEntries = 0;
};

struct RememberedRun {
    std::int64_t id = 0;
    RunFacts facts;
};

// What the runs before left of one root: every directory as the last of
// them saw it, read while a walk goes on, so the record after it only
// compares.
struct PreviousState {
    std::int64_t root = 0;     // 0: the root has no run yet
    std::int64_t lastRun = 0;  // what this was read from
    StateSnapshot snapshot;    // empty when the root has no run yet
};

class HistoryDatabase {
  public:
    // The schema this program writes; a file of a newer one is refused.
    static constexpr int kSchemaVersion = 2;

    // $XDG_DATA_HOME/tolvane/history.sqlite, or ~/.local/share/tolvane/...
    static std::string DefaultPath();
    // Whether a history file is there (the window turns recording on by
    // default once it is).
    static bool Exists(const std::string& path);

    // Opens the history at `path`, making it (and its directory, for the
    // default path) when `create` and it is not there; throws HistoryError
    // for a file that is not a history, one of a newer schema, one locked
    // past `busyMilliseconds`, or one that cannot be read or written. A file
    // refused is left as it was.
    HistoryDatabase(const std::string& path, bool create, int busyMilliseconds = 60000);
    HistoryDatabase(const HistoryDatabase&) = delete;
    HistoryDatabase& operator=(const HistoryDatabase&) = delete;
    ~HistoryDatabase();

    // Reads what the root's runs so far left, for Record; may run on
    // another thread while this one does nothing else with the history.
    std::unique_ptr<PreviousState> ReadPrevious(std::string_view root) const;
    // Remembers a finished tree as one run; returns its id. `facts.root`
    // must be the tree's root path. `previous`, read before, is used when
    // no other record came in since, and read again otherwise.
    std::int64_t Record(const RunFacts& facts, const DirectoryTree& tree,
                        PreviousState* previous = nullptr);

    // The remembered runs, newest first; of one root when given.
    std::vector<RememberedRun> Runs(std::optional<std::string_view> root = std::nullopt) const;
    // The latest run of `root` that started at or before `limit`.
    std::optional<RememberedRun> RunAtOrBefore(std::string_view root, std::int64_t limit) const;
    // The run as the data file its walk would have written in `unit`: every
    // directory's path and total, each rounded as the data file rounds.
    DataFile ReadRun(std::int64_t run, SizeUnit unit) const;
    // What CompareDataFiles says of the two runs' data files (`now` and
    // `then` of one root), read in one pass with each path built once.
    ChangeReport CompareRuns(std::int64_t now, std::int64_t then, SizeUnit unit,
                             std::size_t top) const;

    struct TrendPoint {
        RememberedRun run;
        std::uint64_t total = 0;  // bytes; 0 where the path was not there
        bool present = false;
    };
    // The directory's total at every run of the closest remembered root that
    // holds it, oldest first; empty when no root holds the path.
    std::vector<TrendPoint> Trend(std::string_view path) const;

    // Forgets every run that started before `limit`, keeping what later runs
    // of the same root need, then gives the space back to the file system.
    // Returns how many runs were forgotten.
    std::size_t ForgetBefore(std::int64_t limit);

    // SQLite's own check of the file: "ok" when it is sound.
    std::string IntegrityCheck() const;

    // The file's size with its write-ahead log, in bytes.
    std::uint64_t FileBytes() const;
    const std::string& Path() const { return path_; }

    // Called at named points of Record ("begun", "paths", "states",
    // "gone", "run", "commit"), so a test can stop a record where it wants.
    static void SetRecordHook(std::function<void(std::string_view point)> hook);

  private:
    std::optional<std::int64_t> RootId(std::string_view root) const;
    std::int64_t LastRun(std::int64_t root) const;
    // Fills `p` for `p.root` (set by the caller) inside a transaction.
    void LoadPrevious(PreviousState& p) const;
    // The root's latest states rebuilt from its rows: for a file written
    // before snapshots were kept, or one whose snapshot is behind.
    StateSnapshot SnapshotFromStates(std::int64_t root) const;
    void Upgrade(int from);
    // Deletes the rows forgotten runs leave of one root; `firstKept` is the
    // first run of the root that stays (0: none stays).
    void FoldRoot(std::int64_t root, std::int64_t firstKept);

    sqlite3* db_ = nullptr;
    std::string path_;
};

}  // namespace tolvane
