// The command line's side of a run: progress on a terminal, Ctrl-C as the
// cancel button, messages on the standard streams.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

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
    void SetCancelCaption(std::string_view caption, bool draw) override;
    void ShowCancelButton(bool visible) override;
    void LetEventsThrough() override {}
    bool CancelRequested() override { return gStopSignal.load(std::memory_order_relaxed) != 0; }
    void ClearCancelRequest() override {}
    void SetBusyPointer(bool) override {}
    void Beep() override {}
    // The summary on standard output, everything else on standard error.
    void ShowMessage(std::string_view text, MessageKind kind) override;
    DirectoryTree* Tree() override {
        return options_.printTree || !options_.comparePath.empty() || options_.rootEntries
                   ? &tree_
                   : nullptr;
    }
    FileStore* Files() override {
        return options_.map.path.empty() && !options_.rootEntries ? nullptr : &files_;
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

// Writes the finished tree, one node a line, indented two spaces a level.
void PrintTree(const DirectoryTree& tree, std::FILE* out);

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
