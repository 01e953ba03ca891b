#include "run/walk_run.h"

#include <ctime>
#include <optional>

#include "run/listing_marks.h"
#include "scan/exclusions.h"
#include "scan/ncdu_import.h"

namespace tolvane {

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

WalkRun::WalkRun(RunHost& host)
    : host_(host),
      clock_([] {
          using namespace std::chrono;
          return duration<double>(steady_clock::now().time_since_epoch()).count();
      }),
      makeSource_([](unsigned threads) { return MakeListingSource(threads); }) {}

RunOutcome WalkRun::Run() {
    if (running_) return RunOutcome::kRefused;
    running_ = true;
    RunOutcome outcome;
    try {
        outcome = Execute();
    } catch (const RunError& error) {
        ErrorStop(error);
        outcome = RunOutcome::kFailed;
    } catch (const std::bad_alloc&) {
        ErrorStop(RunError(12, "Out of memory"));
        outcome = RunOutcome::kFailed;
    }
    running_ = false;
    return outcome;
}

RunOutcome WalkRun::Execute() {
    const double start = clock_();
    fileStore_ = nullptr;  // an error stop before the store is asked for leaves the last one alone
    settings_ = host_.ReadSettings();
    // A scan read back is checked whole first: a bad file changes nothing.
    const bool importing = !settings_.scanFile.empty();
    NcduImport import;
    if (importing) import.Check(settings_.scanFile);
    // Before the source, which reads with them until it is destroyed.
    const Exclusions exclusions(settings_.exclusions);
    std::unique_ptr<ListingSource> source;
    std::optional<SizeWalk> walk;
    if (importing) {
        import.Begin(settings_.scanFile, settings_.countLinksOnce);
    } else {
        source = makeSource_(settings_.threads);
        if (exclusions.Any()) source->SetExclusions(&exclusions);
        walk.emplace(*source);
        walk->Begin(settings_.rootDirectory);
        walk->SetCountLinksOnce(settings_.countLinksOnce);
    }
    const std::string rootPath = importing ? import.RootPath() : walk->RootPath();
    drawn_ = false;
    unit_ = ChooseSizeUnit(settings_.unit);
    seps_ = host_.Separators();
    directories_ = files_ = bytes_ = allocated_ = 0;
    unreadDirectories_ = unreadEntries_ = excluded_ = 0;
    elapsed_ = 0;
    if (settings_.writeDataFile) dataFile_.Open(settings_.dataFilePath);
    if (!settings_.exportPath.empty()) {
        export_.Open(settings_.exportPath, static_cast<std::int64_t>(std::time(nullptr)));
        export_.Found(rootPath);
    }
    tree_ = host_.Tree();
    if (tree_) {
        tree_->SetSeparators(seps_);
        tree_->Reset();
        tree_->SetMeasure(settings_.measure);
        tree_->AddRoot(rootPath);
    }
    fileStore_ = host_.Files();
    if (fileStore_) fileStore_->Reset(rootPath);
    host_.LetEventsThrough();
    host_.ShowCancelButton(true);
    host_.ClearCancelRequest();
    report_.reset();
    printer_.reset();
    if (settings_.printReport) {
        printer_ = host_.OpenPrinter();
        report_ = std::make_unique<ReportPrinter>(*printer_, seps_);
        report_->Start();
        report_->PrintHeader(unit_.suffix);
    }
    if (!settings_.interruptible) host_.SetBusyPointer(true);

    const WalkOutcome walked = walk ? walk->Run(*this) : import.Run(*this);
    directories_ = walk ? walk->DirectoryCount() : import.DirectoryCount();
    files_ = walk ? walk->RootFiles() : import.RootFiles();
    bytes_ = walk ? walk->RootSize() : import.RootSize();
    allocated_ = walk ? walk->RootAllocated() : import.RootAllocated();

    host_.SetBusyPointer(false);
    host_.ShowCancelButton(false);
    if (walked == WalkOutcome::kCompleted && tree_) tree_->ExpandRoot();
    if (report_) {
        report_->EndReport();
        report_.reset();
        printer_.reset();
    }
    if (settings_.writeDataFile) dataFile_.Close();
    export_.Close();
    elapsed_ = clock_() - start;
    const bool cancelled = walked != WalkOutcome::kCompleted || host_.CancelRequested();
    const bool showSummary = host_.ReadShowSummary();
    if (cancelled) return RunOutcome::kCancelled;
    if (showSummary) {
        host_.Beep();
        host_.ShowMessage(
            SummaryText(directories_, files_, elapsed_, seps_, unreadDirectories_, excluded_),
            MessageKind::kSummary);
    }
    return RunOutcome::kCompleted;
}

void WalkRun::ErrorStop(const RunError& error) {
    // The message first, then everything the run had open is closed and the
    // tree emptied as a cancel would; the program stays usable.
    host_.ShowMessage(ErrorStopText(error.Number(), error.Description()), MessageKind::kError);
    dataFile_.Abandon();
    export_.Abandon();
    if (printer_) printer_->Abandon();
    report_.reset();
    printer_.reset();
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

void WalkRun::DirectoryListed(SlotNumber slot, const Listing& entries) {
    excluded_ += entries.ExcludedCount();
    export_.Listed(entries);
    if (tree_) tree_->MarkNode(slot, ListingMarks(entries));
    if (!fileStore_) return;
    // Files only, as the walk counts them: subdirectories get their own
    // DirectoryFound.
    for (const SearchEntry e : entries) {
        if (e.IsDirectory() || (e.attributes & attributes::kVanished) != 0) continue;
        std::uint8_t marks = 0;
        if (e.error != 0) marks |= file_marks::kUnreadable;
        if (e.link.Linked()) marks |= file_marks::kHardLinked;
        if ((e.attributes & attributes::kReparsePoint) != 0) marks |= file_marks::kLink;
        fileStore_->AddFile(slot, e.name, e.size, e.allocated, marks);
    }
}

bool WalkRun::LevelExhausted(std::uint64_t directoryCount) {
    // A caption that only shows when drawn is drawn ten times a second: more
    // often costs the run time and shows nothing anyone can read.
    const auto now = std::chrono::steady_clock::now();
    const bool draw = !drawn_ || now - lastDraw_ >= std::chrono::milliseconds(100);
    if (draw) {
        lastDraw_ = now;
        drawn_ = true;
    }
    host_.SetCancelCaption(ProgressCaption(directoryCount, settings_.interruptible, seps_), draw);
    if (settings_.interruptible) host_.LetEventsThrough();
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
