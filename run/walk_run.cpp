#include "run/walk_run.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "run/listing_marks.h"
#include "scan/exclusions.h"

namespace tolvane {

namespace {
// A stop asked for while a scan was read, before anything was opened.
struct StoppedBeforeStart {};
}  // namespace

std::string ProgressCaption(std::uint64_t directories, bool interruptible,
                            const NumberSeparators& seps) {
    std::string caption;
    if (interruptible) caption = "Click this box to Cancel execution\n\n";
    caption += FormatNumber(directories, patterns::kProgress, seps);
    caption += "Directories Processed...";
    return caption;
}

std::string SummaryText(std::uint64_t directories, std::uint64_t files, double seconds,
                        const NumberSeparators& seps, std::uint64_t unreadDirectories,
                        std::uint64_t excluded) {
    std::string text = "Total number of Directories:";
    text += FormatNumber(directories, patterns::kSummaryCount, seps);
    text += "\nTotal number of files:";
    text += FormatNumber(files, patterns::kSummaryCount, seps);
    text += "\nExecution Time:";
    text += FormatNumber(seconds, patterns::kSummarySeconds, seps);
    text += " seconds.";
    if (unreadDirectories > 0) {
        text += '\n';
        text += FormatNumber(unreadDirectories, patterns::kListing, seps);
        text += unreadDirectories == 1 ? " directory" : " directories";
        text += " could not be read.";
    }
    if (excluded > 0) {
        text += '\n';
        text += FormatNumber(excluded, patterns::kListing, seps);
        text += excluded == 1 ? " entry" : " entries";
        text += " left out by the exclusions.";
    }
    return text;
}

std::string ErrorStopText(int number, std::string_view description) {
    std::string text = "Error Number: ";
    text += std::to_string(number);
    text += " occured.  \n";
    text += description;
    return text;
}

// Ends the run when something neither the walk nor the outputs expect
// passes through Start or Step: the run lets go of what it holds and is no
// longer marked running, so the next start is not refused for ever.
class WalkRun::EndGuard {
  public:
    explicit EndGuard(WalkRun& run) : run_(run) {}
    EndGuard(const EndGuard&) = delete;
    EndGuard& operator=(const EndGuard&) = delete;
    ~EndGuard() {
        if (armed_) {
            run_.Release();
            run_.running_ = false;
            run_.outcome_ = RunOutcome::kFailed;
        }
    }
    void Disarm() { armed_ = false; }

  private:
    WalkRun& run_;
    bool armed_ = true;
};

WalkRun::WalkRun(RunHost& host)
    : host_(host),
      clock_([] {
          using namespace std::chrono;
          return duration<double>(steady_clock::now().time_since_epoch()).count();
      }),
      makeSource_([](unsigned threads) { return MakeListingSource(threads); }) {}

WalkRun::~WalkRun() { Release(); }

RunOutcome WalkRun::Run() {
    if (running_) return RunOutcome::kRefused;
    if (!Start()) return outcome_;
    // Progress is shown between slices, never from inside the walk.
    host_.ShowProgress(Progress());
    // The walk never waits inside a step for a reader, which might be stuck
    // in the kernel for good: it sleeps here, where a cancel (which the host
    // reads at every step) still reaches it within a progress interval.
    if (walk_) walk_->SetWaitForListings(false);
    constexpr double kProgressSeconds = 0.1;
    using std::chrono::steady_clock;
    const auto interval = std::chrono::duration_cast<steady_clock::duration>(
        std::chrono::duration<double>(kProgressSeconds));
    auto shown = steady_clock::now();
    while (Step(kProgressSeconds)) {
        if (!Waiting()) {
        } else if (import_) {
            // A silent pipe: a signal cuts the sleep short.
            import_->WaitForInput(kProgressSeconds);
        } else {
            wake_.Wait(kProgressSeconds);
        }
        const auto now = steady_clock::now();
        if (now - shown < interval) continue;
        shown = now;
        host_.ShowProgress(Progress());
    }
    return outcome_;
}

bool WalkRun::Start() {
    if (running_) return false;
    running_ = true;
    EndGuard guard(*this);
    try {
        Begin();
        guard.Disarm();
        return true;
    } catch (const RunError& error) {
        ErrorStop(error);
    } catch (const std::bad_alloc&) {
        ErrorStop(RunError(12, "Out of memory"));
    } catch (const StoppedBeforeStart&) {
        // Nothing was opened yet: every earlier output stays as it was.
        guard.Disarm();
        Release();
        host_.ShowCancelButton(false);
        // A scan stopped before its root was read changed nothing.
        DirectoryTree* tree = settings_.scanFile.empty() ? host_.Tree() : nullptr;
        if (tree) tree->Reset();
        outcome_ = RunOutcome::kCancelled;
        running_ = false;
        return false;
    }
    guard.Disarm();
    Release();
    outcome_ = RunOutcome::kFailed;
    running_ = false;
    return false;
}

bool WalkRun::Step(double seconds, std::size_t entries) {
    if (!running_) return false;
    EndGuard guard(*this);
    try {
        const WalkStep walked = Walk(seconds, entries);
        if (walked == WalkStep::kMore) {
            guard.Disarm();
            return true;
        }
        outcome_ = Finish(walked);
    } catch (const RunError& error) {
        ErrorStop(error);
        outcome_ = RunOutcome::kFailed;
    } catch (const std::bad_alloc&) {
        ErrorStop(RunError(12, "Out of memory"));
        outcome_ = RunOutcome::kFailed;
    }
    guard.Disarm();
    Release();
    running_ = false;
    return false;
}

RunProgress WalkRun::Progress() const {
    RunProgress progress;
    progress.finished = finished_;
    if (!running_) {
        progress.directories = directories_;
        progress.files = files_;
        progress.bytes = bytes_;
        return progress;
    }
    const WalkCounts counts = walk_ ? walk_->Counts() : import_ ? import_->Counts() : WalkCounts{};
    progress.directories = counts.directories;
    progress.files = counts.files;
    progress.bytes = counts.bytes;
    if (walk_) progress.currentPath = walk_->CurrentPath();
    if (import_) {
        progress.currentPath = import_->CurrentPath();
        progress.inputBytes = import_->InputBytes();
        progress.inputSize = import_->InputSize();
    }
    return progress;
}

void WalkRun::Release() noexcept {
    walk_.reset();  // gives its leases back to the source
    source_.reset();
    exclusions_.reset();
    import_.reset();
    if (tree_ != nullptr && tree_ == freshTree_.get()) tree_ = nullptr;
    if (fileStore_ != nullptr && fileStore_ == freshFiles_.get()) fileStore_ = nullptr;
    freshTree_.reset();
    freshFiles_.reset();
    dataFile_.Abandon();
    export_.Abandon();
    if (printer_) printer_->Abandon();
    report_.reset();
    printer_.reset();
}

void WalkRun::Begin() {
    start_ = clock_();
    fileStore_ = nullptr;  // an error stop before the store is asked for leaves the last one alone
    settings_ = host_.ReadSettings();
    const bool importing = !settings_.scanFile.empty();
    // Before the source, which reads with them until it is destroyed.
    exclusions_ = std::make_unique<Exclusions>(
        settings_.exclusions, importing ? std::string_view() : settings_.rootDirectory);
    if (importing) {
        // Read once, as it comes: a file that is no scan is refused at its
        // first bytes, and one found bad later stops the run as a walk's
        // error does (its outputs abandoned, the host's stores untouched). A
        // pipe may keep the root waiting: a stop asked for meanwhile ends the
        // run there. One left from an earlier run does not.
        host_.ClearCancelRequest();
        import_ = std::make_unique<NcduImport>();
        import_->SetStopCheck([this] { return host_.CancelRequested(); });
        import_->SetWaitForInput(false);
        if (!import_->Begin(settings_.scanFile, settings_.countLinksOnce)) {
            throw StoppedBeforeStart{};
        }
    } else {
        source_ = makeSource_(settings_.threads);
        if (exclusions_->Any()) source_->SetExclusions(exclusions_.get());
        source_->SetReadyNotice([this] { wake_.Raise(); });
        walk_ = std::make_unique<SizeWalk>(*source_);
        walk_->Begin(settings_.rootDirectory);
        walk_->SetCountLinksOnce(settings_.countLinksOnce);
        walk_->SetNoteLinks(settings_.noteLinks);
        walk_->SetWaitForListings(waitForListings_);
    }
    const std::string rootPath = importing ? import_->RootPath() : walk_->RootPath();
    unit_ = ChooseSizeUnit(settings_.unit);
    seps_ = host_.Separators();
    directories_ = files_ = bytes_ = allocated_ = finished_ = 0;
    unreadDirectories_ = unreadEntries_ = excluded_ = 0;
    unmatched_.clear();
    elapsed_ = 0;
    outputsOpen_ = false;
    tree_ = host_.Tree();
    hostTree_ = nullptr;
    hostFiles_ = nullptr;
    if (importing && tree_) {
        hostTree_ = tree_;
        freshTree_ = std::make_unique<DirectoryTree>();
        freshTree_->SetChildOrder(hostTree_->Order(), hostTree_->OrderedBy());
        tree_ = freshTree_.get();
    }
    if (tree_) {
        tree_->SetSeparators(seps_);
        tree_->Reset();
        tree_->SetMeasure(settings_.measure);
        tree_->SetSortedRun(settings_.sortedTree);
        tree_->AddRoot(rootPath);
    }
    fileStore_ = host_.Files();
    if (importing && fileStore_) {
        hostFiles_ = fileStore_;
        freshFiles_ = std::make_unique<FileStore>();
        freshFiles_->SetRootFilesOnly(hostFiles_->RootFilesOnly());
        fileStore_ = freshFiles_.get();
    }
    if (fileStore_) fileStore_->Reset(rootPath);
    host_.ShowCancelButton(true);
    host_.ClearCancelRequest();
    // A walk's root is read by the source's threads (it may be huge, or never
    // answer): its outputs are opened once it is, so that a data file
    // written into the root is not in its listing.
    if (importing) OpenOutputs();
    if (!settings_.interruptible) host_.SetBusyPointer(true);
}

void WalkRun::OpenOutputs() {
    outputsOpen_ = true;
    if (settings_.writeDataFile) dataFile_.Open(settings_.dataFilePath);
    if (!settings_.exportPath.empty()) {
        export_.Open(settings_.exportPath, static_cast<std::int64_t>(std::time(nullptr)));
        export_.Found(walk_ ? walk_->RootPath() : import_->RootPath());
    }
    report_.reset();
    printer_.reset();
    if (settings_.printReport) {
        printer_ = host_.OpenPrinter();
        report_ = std::make_unique<ReportPrinter>(*printer_, seps_);
        report_->Start();
        report_->PrintHeader(unit_.suffix);
    }
}

WalkStep WalkRun::Walk(double seconds, std::size_t entries) {
    // The clock is read every so many entries: often enough for a slice of a
    // few milliseconds, rarely enough to cost nothing.
    const std::size_t perLook = std::max<std::size_t>(entries, 1);
    using std::chrono::steady_clock;
    const auto end = steady_clock::now() + std::chrono::duration_cast<steady_clock::duration>(
                                               std::chrono::duration<double>(seconds));
    if (Waiting()) {
        wake_.Lower();
        if (host_.CancelRequested()) {
            if (tree_) tree_->Reset();
            return walk_ ? walk_->Stop(*this) : WalkStep::kStopped;
        }
    }
    if (!outputsOpen_) {
        if (!walk_->ListRoot()) return WalkStep::kMore;
        OpenOutputs();
    }
    WalkStep walked;
    do {
        walked = walk_ ? walk_->Step(*this, perLook) : import_->Step(*this, perLook);
    } while (walked == WalkStep::kMore && !Waiting() && steady_clock::now() < end);
    return walked;
}

RunOutcome WalkRun::Finish(WalkStep walked) {
    const WalkCounts counts = walk_ ? walk_->Counts() : import_->Counts();
    directories_ = counts.directories;
    files_ = walk_ ? walk_->RootFiles() : import_->RootFiles();
    bytes_ = walk_ ? walk_->RootSize() : import_->RootSize();
    allocated_ = walk_ ? walk_->RootAllocated() : import_->RootAllocated();

    host_.SetBusyPointer(false);
    host_.ShowCancelButton(false);
    if (walked == WalkStep::kCompleted && tree_) tree_->ExpandRoot();
    if (walked == WalkStep::kCompleted) HandOver();
    if (walked != WalkStep::kCompleted && finished_ == 0) {
        // Stopped before the first record: an empty file (or a report of a
        // header alone) would only replace the earlier run's.
        dataFile_.Abandon();
        export_.Abandon();
        if (printer_) printer_->Abandon();
        report_.reset();
        printer_.reset();
    }
    if (report_) {
        report_->EndReport();
        report_.reset();
        printer_.reset();
    }
    if (settings_.writeDataFile && outputsOpen_) dataFile_.Close();
    export_.Close();
    elapsed_ = clock_() - start_;
    const bool cancelled = walked != WalkStep::kCompleted || host_.CancelRequested();
    const bool showSummary = host_.ReadShowSummary();
    if (cancelled) return RunOutcome::kCancelled;
    // A scan read back was excluded when it was written.
    if (walk_) unmatched_ = exclusions_->Unmatched();
    if (showSummary) {
        host_.Beep();
        host_.ShowMessage(
            SummaryText(directories_, files_, elapsed_, seps_, unreadDirectories_, excluded_),
            MessageKind::kSummary);
    }
    return RunOutcome::kCompleted;
}

void WalkRun::HandOver() {
    if (freshTree_ && hostTree_) {
        hostTree_->Adopt(std::move(*freshTree_));
        tree_ = hostTree_;
    }
    if (freshFiles_ && hostFiles_) {
        *hostFiles_ = std::move(*freshFiles_);
        fileStore_ = hostFiles_;
    }
    freshTree_.reset();
    freshFiles_.reset();
}

void WalkRun::ErrorStop(const RunError& error) {
    // The message first, then everything the run had open is closed and the
    // tree emptied as a cancel would; the program stays usable. A scan's
    // own stores go with the run, and the host's stay as they were.
    host_.ShowMessage(ErrorStopText(error.Number(), error.Description()), MessageKind::kError);
    Release();
    host_.SetBusyPointer(false);
    host_.ShowCancelButton(false);
    if (tree_) tree_->Reset();
    if (fileStore_) fileStore_->Reset({});
}

void WalkRun::DirectoryFound(SlotNumber parentSlot, SlotNumber slot, std::string_view name,
                             std::string_view /*path*/) {
    if (tree_) tree_->AddChild(parentSlot, slot, name);
    if (fileStore_) fileStore_->DirectoryFound(parentSlot, slot, name);
    export_.Found(name);
}

void WalkRun::FileCountedBefore(SlotNumber slot, std::uint64_t file) {
    if (fileStore_) fileStore_->MarkCountedBefore(slot, file);
}

void WalkRun::FileNamedBefore(SlotNumber slot, std::uint64_t file) {
    if (fileStore_) fileStore_->MarkNamedBefore(slot, file);
}

void WalkRun::DirectoryListed(SlotNumber slot, const Listing& entries) {
    excluded_ += entries.ExcludedCount();
    if (entries.ExcludedCount() > 0) host_.EntriesExcluded(slot, entries);
    export_.Listed(entries);
    if (tree_) tree_->MarkNode(slot, ListingMarks(entries));
    if (!fileStore_) return;
    // Files only, as the walk counts them: subdirectories get their own
    // DirectoryFound.
    for (const SearchEntry e : entries) {
        if (!IsStoredFile(e)) continue;
        std::uint8_t marks = 0;
        if (e.error != 0) marks |= file_marks::kUnreadable;
        if (e.link.Linked()) marks |= file_marks::kHardLinked;
        if ((e.attributes & attributes::kReparsePoint) != 0) marks |= file_marks::kLink;
        fileStore_->AddFile(slot, e.name, e.size, e.allocated, marks, e.modified);
    }
}

bool WalkRun::LevelExhausted(std::uint64_t) {
    if (host_.CancelRequested()) {
        if (tree_) tree_->Reset();
        return false;
    }
    return true;
}

void WalkRun::DirectoryFinished(std::uint64_t level, std::string_view path, SlotNumber slot,
                                std::uint64_t size, std::uint64_t files) {
    const std::uint64_t shown =
        settings_.measure == Measure::kAllocated ? finishingAllocated_ : size;
    const Ratio value{shown, unit_.divisor};
    ++finished_;
    if (report_) report_->PrintLine(level, path, value, unit_.suffix);
    if (settings_.writeDataFile) dataFile_.WriteRecord(path, value);
    export_.Finished();
    if (tree_) {
        tree_->SetAllocated(slot, finishingAllocated_);
        tree_->FinishNode(slot, size, unit_, settings_.sortedTree, settings_.expandAll, files);
    }
}

void WalkRun::DirectoryAllocated(SlotNumber, std::uint64_t allocated) {
    finishingAllocated_ = allocated;
}

void WalkRun::DirectoryModified(SlotNumber slot, FileTime newestOwnFile) {
    if (tree_) tree_->SetOwnNewest(slot, newestOwnFile);
}

void WalkRun::SearchCloseFailed() { host_.ShowMessage(kCloseFailedText, MessageKind::kNotice); }

void WalkRun::DirectoryUnreadable(std::string_view path, int error) {
    ++unreadDirectories_;
    host_.ReportUnreadable(path, error, true);
}

void WalkRun::EntryUnreadable(std::string_view path, int error) {
    ++unreadEntries_;
    host_.ReportUnreadable(path, error, false);
}

}  // namespace tolvane
