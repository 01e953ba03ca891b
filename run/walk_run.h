// One run of the size walk as the user sees it: options in, tree, report and
// data file out, progress, cancel, summary and the error stop. Everything a
// window would do goes through RunHost, which the window, the command line
// and the tests each implement.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/run_error.h"
#include "base/wake_signal.h"
#include "format/numeric_pattern.h"
#include "model/directory_tree.h"
#include "model/file_store.h"
#include "model/size_unit.h"
#include "outputs/csv_data_file.h"
#include "outputs/ncdu_export.h"
#include "outputs/report_printer.h"
#include "scan/directory_search.h"
#include "scan/exclusions.h"
#include "scan/ncdu_import.h"
#include "scan/size_walk.h"

namespace tolvane {

struct RunSettings {
    std::string rootDirectory;  // the root of the run, as bytes
    bool sortedTree = true;
    bool expandAll = false;
    bool printReport = false;
    bool writeDataFile = false;
    std::string dataFilePath;
    bool interruptible = false;
    UnitChoice unit = UnitChoice::kBytes;
    bool showSummary = true;
    bool sortFileList = true;
    // What the totals in the tree, report and data file count.
    Measure measure = Measure::kLength;
    bool countLinksOnce = false;
    // Counting every name, notes which are later names of a file met before
    // (file_marks::kNamedBefore), so a browser can count each file once
    // without walking again.
    bool noteLinks = false;
    // Also writes the walk in ncdu's export format (empty: no export).
    std::string exportPath;
    // Reads this scan (ncdu's export format) instead of walking the disk.
    std::string scanFile;
    // Threads that read directories for the walk: 0 one per core, 1 none
    // besides the walk's own (see MakeListingSource).
    unsigned threads = 0;
    // What the walk leaves out (not read, counted nowhere); a scan read back
    // is taken as it was written.
    ExclusionRules exclusions;
};

inline constexpr std::string_view kProgramTitle = "Tolvane";
inline constexpr std::string_view kResultsTitle = "Tolvane Results";

// What a message of the run is: the summary at its end, the error stop, or a
// notice the run goes on after (a search that could not be closed).
enum class MessageKind { kSummary, kError, kNotice };

// The title a message box gives each kind; empty is the program's title.
constexpr std::string_view MessageTitle(MessageKind kind) {
    return kind == MessageKind::kSummary ? kResultsTitle : std::string_view();
}

// What a run has done so far: counters a display samples when it wants to
// (the window on a timer), so nothing is formatted per directory.
struct RunProgress {
    std::uint64_t directories = 0;  // found below the root
    std::uint64_t finished = 0;     // directories finished, the root among them
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;       // length of the files counted
    std::string_view currentPath;  // valid until the run steps again
    // A scan read back: bytes read of the file, and its size when known (0
    // for a pipe).
    std::uint64_t inputBytes = 0;
    std::uint64_t inputSize = 0;
};

// What a run needs from whoever shows it (the window, the command line, a
// test): the options, the cancel button, messages, the tree and the printer.
// The clock, the listing source and the printer's lifetime are the run's own.
// Every call comes from the thread that starts and steps the run, from inside
// Start, Step or Run; none of them may start another run or step this one.
class RunHost {
  public:
    virtual ~RunHost() = default;
    // The options, read at the start of the run, the root among them.
    virtual RunSettings ReadSettings() = 0;
    // "Display Summary Info upon completion", read at the end.
    virtual bool ReadShowSummary() = 0;
    // Run() (not a stepped run, whose host samples Progress itself) shows
    // the progress through this about ten times a second.
    virtual void ShowProgress(const RunProgress& /*progress*/) {}
    virtual void ShowCancelButton(bool visible) = 0;
    // CancelFlag: true once the user asked to cancel. Read at the end of
    // every directory's listing, and at every step while the walk waits for
    // a listing, so it must be cheap.
    virtual bool CancelRequested() = 0;
    virtual void ClearCancelRequest() = 0;
    virtual void SetBusyPointer(bool busy) = 0;
    virtual void Beep() = 0;
    // An OK-only message box titled by MessageTitle(kind). A host that shows
    // it with an event loop of its own keeps it until the run has ended.
    virtual void ShowMessage(std::string_view text, MessageKind kind) = 0;
    // The tree to fill, or nullptr when nobody will look at it.
    virtual DirectoryTree* Tree() = 0;
    // Where every file goes, or nullptr when no map is wanted.
    virtual FileStore* Files() { return nullptr; }
    // The default printer, for one run: the run ends or abandons it and then
    // lets it go. Throws RunError when there is none.
    virtual std::unique_ptr<PrintDevice> OpenPrinter() = 0;
    virtual NumberSeparators Separators() { return {}; }
    // A directory below the root could not be read (`directory` false: an
    // entry could not be stat'ed); `error` is an errno value. The run counts
    // it and goes on.
    virtual void ReportUnreadable(std::string_view /*path*/, int /*error*/, bool /*directory*/) {}
    // What the exclusions left out of a directory's listing (only listings
    // where they left something out), for a host that shows them; `entries`
    // is valid only during the call (Listing::ExcludedName).
    virtual void EntriesExcluded(SlotNumber /*slot*/, const Listing& /*entries*/) {}
};

enum class RunOutcome { kCompleted, kCancelled, kFailed, kRefused };

std::string ProgressCaption(std::uint64_t directories, bool interruptible,
                            const NumberSeparators& seps = {});
// With every directory read and nothing left out, the summary's text is
// exactly the three lines; otherwise a line says how many directories could
// not be read, and one how many entries the exclusions left out.
std::string SummaryText(std::uint64_t directories, std::uint64_t files, double seconds,
                        const NumberSeparators& seps = {}, std::uint64_t unreadDirectories = 0,
                        std::uint64_t excluded = 0);
std::string ErrorStopText(int number, std::string_view description);

// A run is started, stepped until it ends, and ends by itself: Run() does all
// three for a caller that may wait (the command line, tests); the window
// calls Start and then Step from its event loop, a slice at a time, so that
// it never waits on a run and the run never calls back into its event loop.
// Either way the outputs are the same, byte for byte.
class WalkRun final : private WalkSink {
  public:
    // Seconds on any clock with at least hundredth-second resolution.
    using Clock = std::function<double()>;
    // The listing source for a run with this many threads.
    using SourceMaker = std::function<std::unique_ptr<ListingSource>(unsigned threads)>;

    explicit WalkRun(RunHost& host);
    ~WalkRun() override;

    // For tests: the clock that times the run (a steady clock by default) and
    // where its listings come from (MakeListingSource by default).
    void SetClock(Clock clock) { clock_ = std::move(clock); }
    void SetSourceMaker(SourceMaker make) { makeSource_ = std::move(make); }

    // Returns kRefused when a run is already going (a second start while the
    // first one is stepped must not disturb it).
    RunOutcome Run();

    // Opens the outputs and reads the root. True when steps follow; false
    // when a run is already going (nothing changes) or this one ended at
    // once (an error stop: see Outcome).
    bool Start();
    // Goes on with the run for about `seconds`, looking at the clock every
    // `entries` entries of the walk (at least that many a step), and ends it
    // (outputs closed, summary shown) once the walk is done or stopped. True
    // while more steps are due. A cancel is seen at the end of the next
    // directory's listing within the step, and at once by a step that starts
    // while the walk waits for a listing: a directory that never answers
    // cannot keep a cancelled run going.
    bool Step(double seconds, std::size_t entries = 512);
    // False (before Start): a step also ends early, true and Waiting, when
    // the walk's next listing is still being read by the source's threads,
    // so the caller never waits for them. Run never waits for them either:
    // it sleeps on the wake signal between steps, so a cancel still ends it.
    void SetWaitForListings(bool wait) { waitForListings_ = wait; }
    // Also while a scan's pipe has no byte ready: the import's writer is
    // silent.
    bool Waiting() const {
        return walk_ ? walk_->Waiting() : import_ != nullptr && !import_->InputReady();
    }
    // Raised by the source's threads once the listing a Waiting step stopped
    // before is read: readable on this descriptor (-1 where there is none),
    // for an event loop to watch instead of asking again and again. A step
    // lowers it.
    int WakeFd() const { return wake_.Fd(); }
    bool Running() const { return running_; }
    // How the last run that ended ended.
    RunOutcome Outcome() const { return outcome_; }
    RunProgress Progress() const;

    std::uint64_t DirectoryCount() const { return directories_; }
    std::uint64_t FileCount() const { return files_; }
    std::uint64_t TotalBytes() const { return bytes_; }
    std::uint64_t TotalAllocated() const { return allocated_; }
    double ElapsedSeconds() const { return elapsed_; }
    // What the last run could not read: directories counted as empty, and
    // entries counted as files of 0 bytes.
    std::uint64_t UnreadDirectories() const { return unreadDirectories_; }
    std::uint64_t UnreadEntries() const { return unreadEntries_; }
    // Entries the exclusions left out of the last run (a directory left out
    // counts one, whatever it held).
    std::uint64_t ExcludedEntries() const { return excluded_; }
    // The exclusion patterns of the last walk that left nothing out.
    const std::vector<std::string>& UnmatchedPatterns() const { return unmatched_; }

  private:
    void DirectoryFound(SlotNumber parentSlot, SlotNumber slot, std::string_view name,
                        std::string_view path) override;
    bool LevelExhausted(std::uint64_t directoryCount) override;
    void DirectoryFinished(std::uint64_t level, std::string_view path, SlotNumber slot,
                           std::uint64_t size, std::uint64_t files) override;
    void DirectoryListed(SlotNumber slot, const Listing& entries) override;
    void SearchCloseFailed() override;
    void DirectoryAllocated(SlotNumber slot, std::uint64_t allocated) override;
    void DirectoryModified(SlotNumber slot, FileTime newestOwnFile) override;
    void DirectoryUnreadable(std::string_view path, int error) override;
    void EntryUnreadable(std::string_view path, int error) override;
    void FileCountedBefore(SlotNumber slot, std::uint64_t file) override;
    void FileNamedBefore(SlotNumber slot, std::uint64_t file) override;

    class EndGuard;
    // Start's and Step's work; they turn errors into the error stop.
    void Begin();
    WalkStep Walk(double seconds, std::size_t entries);
    RunOutcome Finish(WalkStep walked);
    void ErrorStop(const RunError& error);
    // The data file, the export and the report; a walk's once its root is read.
    void OpenOutputs();
    // Lets go of the walk, its source and whatever output is still open, and
    // of a scan's stores that were not handed over.
    void Release() noexcept;
    // A completed scan's stores become the host's.
    void HandOver();

    RunHost& host_;
    Clock clock_;
    SourceMaker makeSource_;
    bool running_ = false;
    bool waitForListings_ = true;
    bool outputsOpen_ = false;
    RunOutcome outcome_ = RunOutcome::kCompleted;
    double start_ = 0;
    RunSettings settings_;
    SizeUnit unit_;
    NumberSeparators seps_;
    DirectoryTree* tree_ = nullptr;
    FileStore* fileStore_ = nullptr;
    CsvDataFile dataFile_;
    NcduExport export_;
    std::unique_ptr<PrintDevice> printer_;  // for this run only
    std::unique_ptr<ReportPrinter> report_;
    // The walk under way: of the disk (the source first, as the walk holds
    // its leases) or of a scan read back.
    WakeSignal wake_;                         // outlives the source, which raises it
    std::unique_ptr<Exclusions> exclusions_;  // outlives the source, which reads with them
    std::vector<std::string> unmatched_;
    std::unique_ptr<ListingSource> source_;
    std::unique_ptr<SizeWalk> walk_;
    std::unique_ptr<NcduImport> import_;
    // A scan read back fills stores of its own, which become the host's only
    // once the whole scan was read: a bad or cancelled one leaves the
    // host's tree and files as they were.
    std::unique_ptr<DirectoryTree> freshTree_;
    std::unique_ptr<FileStore> freshFiles_;
    DirectoryTree* hostTree_ = nullptr;
    FileStore* hostFiles_ = nullptr;
    std::uint64_t directories_ = 0;
    std::uint64_t files_ = 0;
    std::uint64_t bytes_ = 0;
    std::uint64_t allocated_ = 0;
    std::uint64_t finishingAllocated_ = 0;  // of the directory about to finish
    std::uint64_t finished_ = 0;
    std::uint64_t unreadDirectories_ = 0;
    std::uint64_t unreadEntries_ = 0;
    std::uint64_t excluded_ = 0;
    double elapsed_ = 0;
};

}  // namespace tolvane
