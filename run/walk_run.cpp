#include "run/walk_run.h"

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
                        const NumberSeparators& seps, std::uint64_t unreadDirectories) {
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
    settings_ = host_.ReadSettings();
    std::unique_ptr<ListingSource> source = makeSource_(settings_.threads);
    SizeWalk walk(*source);
    walk.Begin(settings_.rootDirectory);
    drawn_ = false;
    unit_ = ChooseSizeUnit(settings_.unit);
    seps_ = host_.Separators();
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
        printer_.reset();
    }
    if (settings_.writeDataFile) dataFile_.Close();
    elapsed_ = clock_() - start;
    const bool cancelled = walked != WalkOutcome::kCompleted || host_.CancelRequested();
    const bool showSummary = host_.ReadShowSummary();
    if (cancelled) return RunOutcome::kCancelled;
    if (showSummary) {
        host_.Beep();
        host_.ShowMessage(SummaryText(directories_, files_, elapsed_, seps_, unreadDirectories_),
                          MessageKind::kSummary);
    }
    return RunOutcome::kCompleted;
}

void WalkRun::ErrorStop(const RunError& error) {
    // The message first, then everything the run had open is closed and the
    // tree emptied as a cancel would; the program stays usable.
    host_.ShowMessage(ErrorStopText(error.Number(), error.Description()), MessageKind::kError);
    dataFile_.Abandon();
    if (printer_) printer_->Abandon();
    report_.reset();
    printer_.reset();
    host_.SetBusyPointer(false);
    host_.ShowCancelButton(false);
    if (tree_) tree_->Reset();
}

void WalkRun::DirectoryFound(SlotNumber parentSlot, SlotNumber slot, std::string_view name,
                             std::string_view path) {
    if (tree_) tree_->AddChild(parentSlot, slot, name, path);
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
                                std::uint64_t size, std::uint64_t) {
    const Ratio value{size, unit_.divisor};
    if (report_) report_->PrintLine(level, path, value, unit_.suffix);
    if (settings_.writeDataFile) dataFile_.WriteRecord(path, value);
    if (tree_) tree_->FinishNode(slot, size, unit_, settings_.sortedTree, settings_.expandAll);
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
