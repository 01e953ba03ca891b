// The command line's side of a run: progress on a terminal, Ctrl-C as the
// cancel button, messages on the standard streams.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "cli/map_output.h"
#include "run/walk_run.h"

namespace tolvane::cli {

struct Options {
    RunSettings settings;
    bool printTree = false;
    std::string reportPath;
    std::string listDirectory;
    unsigned threads = 0;  // 0: as many as cores
    MapRequest map;
};

// The signal that asked the walk to stop (SIGINT, SIGTERM, SIGHUP), or 0.
extern std::atomic<int> gStopSignal;
// Ctrl-C, `kill`, `timeout` and a closed terminal all stop the walk like the
// window's cancel button, so the data file ends on a whole record.
void InstallStopHandlers();

class CliHost final : public RunHost {
  public:
    explicit CliHost(const Options& options);
    ~CliHost() override;

    std::string RootPath() override { return options_.settings.rootDirectory; }
    RunSettings ReadSettings() override { return options_.settings; }
    bool ReadShowSummary() override { return options_.settings.showSummary; }
    void SetCancelCaption(std::string_view caption) override;
    void ShowCancelButton(bool visible) override;
    void LetEventsThrough() override {}
    bool CancelRequested() override { return gStopSignal.load(std::memory_order_relaxed) != 0; }
    void ClearCancelRequest() override {}
    void SetBusyPointer(bool) override {}
    void Beep() override {}
    void ShowMessage(std::string_view text, std::string_view title) override;
    double Seconds() override;
    DirectoryTree* Tree() override { return options_.printTree ? &tree_ : nullptr; }
    FileStore* Files() override { return options_.map.path.empty() ? nullptr : &files_; }
    PrintDevice& Printer() override;
    std::unique_ptr<ListingSource> MakeListingSource() override;

    const DirectoryTree& TreeStore() const { return tree_; }
    const FileStore& MapFiles() const { return files_; }

  private:
    void ClearProgress();

    Options options_;
    DirectoryTree tree_;
    FileStore files_;
    std::unique_ptr<TextPrintDevice> printer_;
    bool progressOnTerminal_ = false;
    bool progressShown_ = false;
    std::chrono::steady_clock::time_point lastDraw_{};
};

// Writes the finished tree, one node a line, indented two spaces a level.
void PrintTree(const DirectoryTree& tree, std::FILE* out);

// An absolute path for a command-line argument, without "." parts, doubled
// or trailing separators. Works on bytes: any name survives.
std::string AbsoluteRoot(const std::string& arg);

}  // namespace tolvane::cli
