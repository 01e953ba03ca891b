// The command line's side of a run: progress on a terminal, Ctrl-C as the
// cancel button, messages on the standard streams.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "cli/age_limit.h"
#include "cli/duplicates_command.h"
#include "cli/history_options.h"
#include "cli/map_output.h"
#include "run/walk_run.h"

namespace tolvane::cli {

struct Options {
    RunSettings settings;  // --threads in settings.threads; 0: as many as cores
    bool printTree = false;
    std::string reportPath;
    std::string listDirectory;
    MapRequest map;
    std::string comparePath;  // --compare: the earlier data file
    std::size_t top = 20;     // --top
    // No output asked for: the root's total and largest entries.
    bool rootEntries = false;
    std::size_t largest = 0;  // --largest N; 0: not asked for
    bool types = false;       // --types
    std::string find;         // --find PATTERN; empty: not asked for
    DuplicateRequest duplicates;
    HistoryOptions history;  // --record, --since and the history's own options
    // -0: the lists printed end each record with a NUL, in their exact form.
    bool nullRecords = false;
    AgeFilter age;          // --older-than, --newer-than
    bool progress = false;  // --progress: also when standard output is no terminal
    bool ageChart = false;  // --age
    // An output that asks the run's files.
    bool FileQueries() const {
        return largest > 0 || types || !find.empty() || ageChart || duplicates.wanted;
    }
};

// The first signal that asked the walk to stop (SIGINT, SIGTERM, SIGHUP), or 0.
extern std::atomic<int> gStopSignal;
// Ctrl-C, `kill`, `timeout` and a closed terminal all stop the walk like the
// window's cancel button, so the data file ends on a whole record. A second
// signal changes nothing (`timeout` signals the program and then its process
// group); a third ends the program at once, for a run stuck in a write that
// never completes. Writes and opens that a signal interrupts carry on.
// SIGPIPE ends the program (status 141) when standard output was closed and
// is a write error of the output it came from otherwise; every other signal
// that ends the program removes the outputs' temporary files first.
void InstallStopHandlers();

class CliHost final : public RunHost {
  public:
    explicit CliHost(const Options& options);
    ~CliHost() override;

    RunSettings ReadSettings() override { return options_.settings; }
    bool ReadShowSummary() override { return options_.settings.showSummary; }
    void ShowProgress(const RunProgress& progress) override;
    void ShowCancelButton(bool visible) override;
    bool CancelRequested() override { return gStopSignal.load(std::memory_order_relaxed) != 0; }
    void ClearCancelRequest() override {}
    void SetBusyPointer(bool) override {}
    void Beep() override {}
    // The summary on standard output, everything else on standard error.
    void ShowMessage(std::string_view text, MessageKind kind) override;
    DirectoryTree* Tree() override {
        return options_.printTree || !options_.comparePath.empty() || options_.rootEntries ||
                       options_.history.NeedsTree()
                   ? &tree_
                   : nullptr;
    }
    FileStore* Files() override {
        return options_.map.path.empty() && !options_.rootEntries && !options_.FileQueries()
                   ? nullptr
                   : &files_;
    }
    // The report as plain text in --report's file.
    std::unique_ptr<PrintDevice> OpenPrinter() override;
    // As du does: "tolvane-scan: cannot read directory '/x': Permission denied".
    void ReportUnreadable(std::string_view path, int error, bool directory) override;

    const DirectoryTree& TreeStore() const { return tree_; }
    const FileStore& MapFiles() const { return files_; }

  private:
    void ClearProgress();

    Options options_;
    DirectoryTree tree_;
    FileStore files_;
    bool progressOnTerminal_ = false;
    bool progressShown_ = false;
};

// Exit statuses: 0 everything was read; 1 an error; 2 wrong usage; 3 the walk
// completed but something could not be read; 128 + n stopped by signal n.
inline constexpr int kSomethingNotRead = 3;

// How names are written by PrintTree: as their bytes (a file or a pipe gets
// exactly what the window's tree holds), or, for a terminal, each as it can
// be drawn there, control characters as their pictures and characters that
// would reorder the line replaced, so no name can hide or move the text
// around it.
struct TreeStyle {
    bool terminal = false;
    bool utf8 = true;  // the terminal's character set (when `terminal`)
};

// Writes the finished tree, one node a line, indented two spaces a level.
void PrintTree(const DirectoryTree& tree, std::FILE* out, TreeStyle style = {});

// An absolute path for a command-line argument, without "." parts, doubled
// or trailing separators. Works on bytes: any name survives. `problem` says
// why there is none: an empty argument names nothing, and a relative one
// needs a working directory that still exists.
struct AbsolutePath {
    std::string path;
    std::string problem;  // empty when `path` is good
};
AbsolutePath AbsoluteRoot(const std::string& arg);

}  // namespace tolvane::cli
