#include "run/walk_run.h"

#include <ctime>
#include <optional>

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
                        const NumberSeparators& seps) {
    std::string text = "Total number of Directories:";
    text += FormatNumber(directories, patterns::kSummaryCount, seps);
    text += "\nTotal number of files:";
    text += FormatNumber(files, patterns::kSummaryCount, seps);
    text += "\nExecution Time:";
    text += FormatNumber(seconds, patterns::kSummarySeconds, seps);
    text += " seconds.";
    return text;
}

std::string ErrorStopText(int number, std::string_view description) {
    std::string text = "Error Number: ";
    text += std::to_string(number);
    text += " occured.  \n";
    text += description;
    return text;
}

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
    const double start = host_.Seconds();
    fileStore_ = nullptr;  // an error stop before the store is asked for leaves the last one alone
    settings_ = host_.ReadSettings();
    // A scan read back is checked whole first: a bad file changes nothing.
    const bool importing = !settings_.scanFile.empty();
    NcduImport import;
    if (importing) import.Check(settings_.scanFile);
    std::unique_ptr<ListingSource> source;
    std::optional<SizeWalk> walk;
    if (importing) {
        import.Begin(settings_.scanFile, settings_.countLinksOnce);
    } else {
        source = host_.MakeListingSource();
        walk.emplace(*source);
        walk->Begin(host_.RootPath());
        walk->SetCountLinksOnce(settings_.countLinksOnce);
    }
    const std::string rootPath = importing ? import.RootPath() : walk->RootPath();
    unit_ = ChooseSizeUnit(settings_.unit);
    seps_ = host_.Separators();
    directories_ = files_ = bytes_ = allocated_ = 0;
    elapsed_ = 0;
    if (walk) walk->SkipRootDots();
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
    printer_ = nullptr;
    report_.reset();
    if (settings_.printReport) {
        printer_ = &host_.Printer();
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
        printer_ = nullptr;
    }
    if (settings_.writeDataFile) dataFile_.Close();
    export_.Close();
    elapsed_ = host_.Seconds() - start;
    const bool cancelled = walked != WalkOutcome::kCompleted || host_.CancelRequested();
    const bool showSummary = host_.ReadShowSummary();
    if (cancelled) return RunOutcome::kCancelled;
    if (showSummary) {
        host_.Beep();
        host_.ShowMessage(SummaryText(directories_, files_, elapsed_, seps_), kResultsTitle);
    }
    return RunOutcome::kCompleted;
}

void WalkRun::ErrorStop(const RunError& error) {
    // The message first, then everything the run had open is closed and the
    // tree emptied as a cancel would; the program stays usable.
    host_.ShowMessage(ErrorStopText(error.Number(), error.Description()), "");
    dataFile_.Abandon();
    export_.Abandon();
    if (printer_) printer_->Abandon();
    report_.reset();
    printer_ = nullptr;
    host_.SetBusyPointer(false);
    host_.ShowCancelButton(false);
    if (tree_) tree_->Reset();
    if (fileStore_) fileStore_->Reset({});
}

void WalkRun::DirectoryFound(SlotNumber parentSlot, SlotNumber slot, std::string_view name,
                             std::string_view path) {
    if (tree_) tree_->AddChild(parentSlot, slot, name, path);
    if (fileStore_) fileStore_->DirectoryFound(parentSlot, slot, name);
    export_.Found(name);
}

void WalkRun::DirectoryListed(SlotNumber slot, const Listing& entries) {
    export_.Listed(entries);
    if (!fileStore_) return;
    // Files only, as the walk counts them: subdirectories get their own
    // DirectoryFound.
    for (std::size_t i = 0; i < entries.Size(); ++i) {
        const SearchEntry e = entries.At(i);
        if (e.IsDirectory() || (e.attributes & attributes::kVanished) != 0) continue;
        fileStore_->AddFile(slot, TrimAtNul(e.name), e.size);
    }
}

bool WalkRun::LevelExhausted(std::uint64_t directoryCount) {
    host_.SetCancelCaption(ProgressCaption(directoryCount, settings_.interruptible, seps_));
    if (settings_.interruptible) host_.LetEventsThrough();
    if (host_.CancelRequested()) {
        if (tree_) tree_->Reset();
        return false;
    }
    return true;
}

void WalkRun::DirectoryFinished(std::uint64_t level, std::string_view path, SlotNumber slot,
                                std::uint64_t size, std::uint64_t) {
    const std::uint64_t shown =
        settings_.measure == Measure::kAllocated ? finishingAllocated_ : size;
    const Ratio value{static_cast<std::int64_t>(shown), static_cast<std::int64_t>(unit_.divisor)};
    if (report_) report_->PrintLine(level, path, value, unit_.suffix);
    if (settings_.writeDataFile) dataFile_.WriteRecord(path, value);
    export_.Finished();
    if (tree_) {
        tree_->SetAllocated(slot, finishingAllocated_);
        tree_->FinishNode(slot, size, unit_, settings_.sortedTree, settings_.expandAll);
    }
}

void WalkRun::DirectoryAllocated(SlotNumber, std::uint64_t allocated) {
    finishingAllocated_ = allocated;
}

void WalkRun::SearchCloseFailed() { host_.ShowMessage(kCloseFailedText, ""); }

}  // namespace tolvane
