// One run of the size walk as the user sees it: options in, tree, report and
// data file out, progress, cancel, summary and the error stop. Everything a
// window would do goes through RunHost, which the window, the command line
// and the tests each implement.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "format/numeric_pattern.h"
#include "outputs/csv_data_file.h"
#include "outputs/directory_tree.h"
#include "outputs/report_printer.h"
#include "outputs/size_unit.h"
#include "scan/directory_search.h"
#include "scan/run_error.h"
#include "scan/size_walk.h"

namespace tolvane {

struct RunSettings {
    std::string rootDirectory;
    bool sortedTree = true;
    bool expandAll = false;
    bool printReport = false;
    bool writeDataFile = false;
    std::string dataFilePath;
    bool interruptible = false;
    UnitChoice unit = UnitChoice::kBytes;
    bool showSummary = true;
    bool sortFileList = true;
};

inline constexpr std::string_view kProgramTitle = "Tolvane";
inline constexpr std::string_view kResultsTitle = "Tolvane Results";

class RunHost {
  public:
    virtual ~RunHost() = default;
    // The main window's path label: the root of the run.
    virtual std::string RootPath() = 0;
    // The options, read at the start of the run.
    virtual RunSettings ReadSettings() = 0;
    // "Display Summary Info upon completion", read at the end.
    virtual bool ReadShowSummary() = 0;
    virtual void SetCancelCaption(std::string_view caption) = 0;
    virtual void ShowCancelButton(bool visible) = 0;
    virtual void LetEventsThrough() = 0;
    // CancelFlag: true once the user asked to cancel.
    virtual bool CancelRequested() = 0;
    virtual void ClearCancelRequest() = 0;
    virtual void SetBusyPointer(bool busy) = 0;
    virtual void Beep() = 0;
    // An OK-only message box; an empty title means the program's title.
    virtual void ShowMessage(std::string_view text, std::string_view title) = 0;
    // Seconds on any clock with at least hundredth-second resolution.
    virtual double Seconds() = 0;
    // The tree to fill, or nullptr when nobody will look at it.
    virtual DirectoryTree* Tree() = 0;
    // The default printer. Throws RunError when there is none.
    virtual PrintDevice& Printer() = 0;
    virtual NumberSeparators Separators() { return {}; }
    // Where the walk reads directories from; made for each run, so nothing it
    // starts outlives the run.
    virtual std::unique_ptr<ListingSource> MakeListingSource() { return MakeSystemListingSource(); }
    // A directory below the root could not be read (`directory` false: an
    // entry could not be stat'ed); `error` is an errno value. The run counts
    // it and goes on.
    virtual void ReportUnreadable(std::string_view /*path*/, int /*error*/, bool /*directory*/) {}
};

enum class RunOutcome { kCompleted, kCancelled, kFailed, kRefused };

std::string ProgressCaption(std::uint64_t directories, bool interruptible,
                            const NumberSeparators& seps = {});
// With every directory read, the summary's text is exactly the three lines;
// otherwise a fourth says how many directories could not be read.
std::string SummaryText(std::uint64_t directories, std::uint64_t files, double seconds,
                        const NumberSeparators& seps = {}, std::uint64_t unreadDirectories = 0);
std::string ErrorStopText(int number, std::string_view description);

class WalkRun final : private WalkSink {
  public:
    explicit WalkRun(RunHost& host) : host_(host) {}

    // Returns kRefused when a run is already going (a second start while the
    // first lets events through must not disturb it).
    RunOutcome Run();
    bool Running() const { return running_; }

    std::uint64_t DirectoryCount() const { return directories_; }
    std::uint64_t FileCount() const { return files_; }
    std::uint64_t TotalBytes() const { return bytes_; }
    double ElapsedSeconds() const { return elapsed_; }
    // What the last run could not read: directories counted as empty, and
    // entries counted as files of 0 bytes.
    std::uint64_t UnreadDirectories() const { return unreadDirectories_; }
    std::uint64_t UnreadEntries() const { return unreadEntries_; }

  private:
    void DirectoryFound(SlotNumber parentSlot, SlotNumber slot, std::string_view name,
                        std::string_view path) override;
    bool LevelExhausted(std::uint64_t directoryCount) override;
    void DirectoryFinished(std::uint64_t level, std::string_view path, SlotNumber slot,
                           std::uint64_t size, std::uint64_t files) override;
    void SearchCloseFailed() override;
    void DirectoryUnreadable(std::string_view path, int error) override;
    void EntryUnreadable(std::string_view path, int error) override;

    RunOutcome Execute();
    void ErrorStop(const RunError& error);

    RunHost& host_;
    bool running_ = false;
    RunSettings settings_;
    SizeUnit unit_;
    NumberSeparators seps_;
    DirectoryTree* tree_ = nullptr;
    CsvDataFile dataFile_;
    PrintDevice* printer_ = nullptr;
    std::unique_ptr<ReportPrinter> report_;
    std::uint64_t directories_ = 0;
    std::uint64_t files_ = 0;
    std::uint64_t bytes_ = 0;
    std::uint64_t unreadDirectories_ = 0;
    std::uint64_t unreadEntries_ = 0;
    double elapsed_ = 0;
};

}  // namespace tolvane
