/*
 * Drives one size walk for a host. WalkRun::Run refuses a second start, runs Execute, and turns a
 * RunError or an allocation failure into an error message and a failed outcome. Execute reads the
 * options and prepares the tree, data file and report. It then passes itself to SizeWalk::Run as
 * the sink whose callbacks fill those outputs and check for a cancel. Afterwards it closes the
 * outputs, takes the counts from the walk and shows the summary only when the run was not
 * cancelled and the host asks for it.
 */
#include "scan/walk_run.h"

namespace tolvane {

std::string ProgressCaption(std::uint64_t directories, bool interruptible,
                            const NumberSeparators& seps) {
    std::string caption;
    // Only an interruptible run processes events during the walk, so only then does the caption
    // tell the user that the box cancels.
    if (interruptible) caption = "Click this box to Cancel execution\n\n";
    caption += FormatNumber(directories, patterns::kProgress, seps);
    caption += "Directories Processed...";
    return caption;
}

std::string SummaryText(std::uint64_t directories, std::uint64_t files, double seconds,
                        const NumberSeparators& seps, std::uint64_t unreadDirectories) {
    std::string text = "Total number of Directories:";
    text += FormatNumber(directories, patterns::kSummaryCount, seps);
    text += "\nTotal number of files:";
    text += FormatNumber(files, patterns::kSummaryCount, seps);
    text += "\nExecution Time:";
    text += FormatNumber(seconds, patterns::kSummarySeconds, seps);
    text += " seconds.";
    // This line is added only when some directory was unread; a count of 1 reads "directory" and
    // any other count "directories".
    if (unreadDirectories > 0) {
        text += '\n';
        text += FormatNumber(unreadDirectories, patterns::kListing, seps);
        text += unreadDirectories == 1 ? " directory" : " directories";
        text += " could not be read.";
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

RunOutcome WalkRun::Run() {
    // A host that lets events through can call Run again mid-walk; that call returns at once and
    // leaves running_ alone.
    if (running_) return RunOutcome::kRefused;
    running_ = true;
    RunOutcome outcome;
    try {
        outcome = Execute();
    } catch (const RunError& error) {
        ErrorStop(error);
        outcome = RunOutcome::kFailed;
    } catch (const std::bad_alloc&) {
        // An allocation failure gets error number 12 and the same cleanup as any RunError.
        ErrorStop(RunError(12, "Out of memory"));
        outcome = RunOutcome::kFailed;
    }
    running_ = false;
    return outcome;
}

RunOutcome WalkRun::Execute() {
    const double start = host_.Seconds();
    std::unique_ptr<ListingSource> source = host_.MakeListingSource();
    SizeWalk walk(*source);
    walk.Begin(host_.RootPath());
    settings_ = host_.ReadSettings();
    unit_ = ChooseSizeUnit(settings_.unit);
    seps_ = host_.Separators();
    // The counters are zeroed so that a run failing before the walk ends shows zeros rather than
    // the previous run's numbers.
    directories_ = files_ = bytes_ = 0;
    unreadDirectories_ = unreadEntries_ = 0;
    elapsed_ = 0;
    walk.SkipRootDots();
    if (settings_.writeDataFile) dataFile_.Open(settings_.dataFilePath);
    tree_ = host_.Tree();
    if (tree_) {
        tree_->SetSeparators(seps_);
        tree_->Reset();
        tree_->AddRoot(walk.RootPath());
    }
    host_.LetEventsThrough();
    host_.ShowCancelButton(true);
    // Without this, a cancel left over from an earlier run would end this one at the first
    // LevelExhausted check.
    host_.ClearCancelRequest();
    printer_ = nullptr;
    report_.reset();
    if (settings_.printReport) {
        printer_ = &host_.Printer();
        report_ = std::make_unique<ReportPrinter>(*printer_, seps_);
        report_->Start();
        report_->PrintHeader(unit_.suffix);
    }
    // A run that is not interruptible lets no events through during the walk, so the busy pointer
    // is shown instead.
    if (!settings_.interruptible) host_.SetBusyPointer(true);

    // The walk calls back into the WalkSink overrides below; LevelExhausted returning false ends
    // it early.
    const WalkOutcome walked = walk.Run(*this);
    directories_ = walk.DirectoryCount();
    files_ = walk.RootFiles();
    bytes_ = walk.RootSize();

    host_.SetBusyPointer(false);
    host_.ShowCancelButton(false);
    if (walked == WalkOutcome::kCompleted && tree_) tree_->ExpandRoot();
    if (report_) {
        report_->EndReport();
        report_.reset();
        printer_ = nullptr;
    }
    if (settings_.writeDataFile) dataFile_.Close();
    elapsed_ = host_.Seconds() - start;
    // A cancel requested after the walk's last check still counts, so that run returns kCancelled
    // and shows no summary.
    const bool cancelled = walked != WalkOutcome::kCompleted || host_.CancelRequested();
    const bool showSummary = host_.ReadShowSummary();
    if (cancelled) return RunOutcome::kCancelled;
    if (showSummary) {
        host_.Beep();
        host_.ShowMessage(SummaryText(directories_, files_, elapsed_, seps_, unreadDirectories_),
                          kResultsTitle);
    }
    return RunOutcome::kCompleted;
}

void WalkRun::ErrorStop(const RunError& error) {
    // The message first, then everything the run had open is closed and the
    // tree emptied as a cancel would; the program stays usable.
    host_.ShowMessage(ErrorStopText(error.Number(), error.Description()), "");
    dataFile_.Abandon();
    if (printer_) printer_->Abandon();
    report_.reset();
    printer_ = nullptr;
    host_.SetBusyPointer(false);
    host_.ShowCancelButton(false);
    if (tree_) tree_->Reset();
}

void WalkRun::DirectoryFound(SlotNumber parentSlot, SlotNumber slot, std::string_view name,
                             std::string_view path) {
    if (tree_) tree_->AddChild(parentSlot, slot, name, path);
}

// Called with the running count after each level: it refreshes the caption and, on a cancel,
// empties the half-built tree before stopping the walk.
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
    // The report and data file get the size divided by the unit's divisor, while the tree gets raw
    // bytes plus the unit; the file count is unused.
    const Ratio value{size, unit_.divisor};
    if (report_) report_->PrintLine(level, path, value, unit_.suffix);
    if (settings_.writeDataFile) dataFile_.WriteRecord(path, value);
    if (tree_) tree_->FinishNode(slot, size, unit_, settings_.sortedTree, settings_.expandAll);
}

void WalkRun::SearchCloseFailed() { host_.ShowMessage(kCloseFailedText, ""); }

void WalkRun::DirectoryUnreadable(std::string_view path, int error) {
    // This count makes SummaryText add its fourth line; the walk goes on.
    ++unreadDirectories_;
    host_.ReportUnreadable(path, error, true);
}

void WalkRun::EntryUnreadable(std::string_view path, int error) {
    ++unreadEntries_;
    host_.ReportUnreadable(path, error, false);
}

}  // namespace tolvane
