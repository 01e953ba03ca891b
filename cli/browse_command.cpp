#include "cli/browse_command.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "cli/browser.h"
#include "cli/browser_duplicates.h"
#include "cli/browser_history.h"
#include "cli/cli_host.h"
#include "cli/command_line.h"
#include "cli/source_seam.h"
#include "cli/terminal_screen.h"
#include "format/binary_size.h"
#include "run/walk_run.h"
#include "scan/scan_input.h"
#include "scan/walkable.h"

namespace tolvane::cli {
namespace {

// The walk's side of the browser: the stores to fill, the progress drawn ten
// times a second from what they hold, q or Esc as the cancel button, and
// messages kept until the terminal is given back.
class BrowseHost final : public RunHost, private TreeListener {
  public:
    BrowseHost(RunSettings settings, TerminalScreen& screen, bool utf8)
        : settings_(std::move(settings)), screen_(screen), utf8_(utf8) {
        tree_.SetListener(this);
    }
    ~BrowseHost() override { tree_.SetListener(nullptr); }

    RunSettings ReadSettings() override { return settings_; }
    bool ReadShowSummary() override { return false; }
    // Called between the run's steps, ten times a second.
    void ShowProgress(const RunProgress& progress) override { DrawProgress(&progress); }
    void ShowCancelButton(bool) override {}
    bool CancelRequested() override {
        return cancelled_ || gStopSignal.load(std::memory_order_relaxed) != 0;
    }
    void ClearCancelRequest() override {}
    void SetBusyPointer(bool) override {}
    void Beep() override {}
    void ShowMessage(std::string_view text, MessageKind kind) override {
        if (kind != MessageKind::kSummary) messages_ += std::string(text) + "\n";
    }
    DirectoryTree* Tree() override { return &tree_; }
    FileStore* Files() override { return &files_; }
    std::unique_ptr<PrintDevice> OpenPrinter() override {
        throw RunError(482, "The browser prints no report");
    }
    // Kept for the u list and for standard error once the terminal is
    // given back, in the plain walk's words.
    void ReportUnreadable(std::string_view path, int error, bool directory) override {
        ++(directory ? unreadDirectories_ : unreadEntries_);
        unreadable_.push_back(
            std::string(directory ? "cannot read directory '" : "cannot access '") +
            std::string(path) + "': " + std::strerror(error));
    }
    // A name and a kind per entry left out, for e.
    void EntriesExcluded(SlotNumber slot, const Listing& entries) override {
        for (std::size_t i = 0; i < entries.ExcludedCount(); ++i) {
            excluded_.Add(DirectoryTree::FromSlot(slot), entries.ExcludedName(i),
                          entries.ExcludedIsDirectory(i));
        }
    }

    // `run`: the run's own counts, which a scan read back has before its
    // stores (they become these only once it was read whole).
    void DrawProgress(const RunProgress* run = nullptr) {
        WalkProgress p;
        p.root = settings_.scanFile.empty() ? settings_.rootDirectory : settings_.scanFile;
        if (settings_.scanFile.empty() || run == nullptr) {
            p.directories = tree_.Empty() ? 0 : tree_.Size() - 1;
            p.files = files_.FileCount();
            p.bytes = files_.TotalLength();
            if (last_ != kNoNode && last_ < tree_.Size()) p.current = tree_.Tag(last_);
        } else {
            p.directories = run->directories;
            p.files = run->files;
            p.bytes = run->bytes;
            p.current = run->currentPath;
        }
        p.reading = !settings_.scanFile.empty();
        if (run != nullptr) {
            p.inputBytes = run->inputBytes;
            p.inputSize = run->inputSize;
        }
        const TerminalSize size = screen_.Size();
        screen_.Draw(ProgressLines(p, size.columns, size.rows, utf8_));
        while (const std::optional<BrowseKey> key = screen_.ReadKey(0)) {
            if (*key == BrowseKey::kQuit || *key == BrowseKey::kEscape) cancelled_ = true;
        }
    }

    const DirectoryTree& TreeStore() const { return tree_; }
    const FileStore& FileStoreOf() const { return files_; }
    bool Cancelled() const { return cancelled_; }
    const std::string& Messages() const { return messages_; }
    std::uint64_t UnreadDirectories() const { return unreadDirectories_; }
    std::uint64_t UnreadEntries() const { return unreadEntries_; }
    const std::vector<std::string>& Unreadable() const { return unreadable_; }
    const ExcludedNames& Excluded() const { return excluded_; }

  private:
    void TreeReset() override { last_ = kNoNode; }
    void NodeAdded(NodeId node) override { last_ = node; }
    void NodeFinished(NodeId) override {}
    void NodeExpanded(NodeId) override {}

    RunSettings settings_;
    TerminalScreen& screen_;
    bool utf8_;
    DirectoryTree tree_;
    FileStore files_;
    NodeId last_ = kNoNode;
    bool cancelled_ = false;
    std::string messages_;
    std::uint64_t unreadDirectories_ = 0;
    std::uint64_t unreadEntries_ = 0;
    std::vector<std::string> unreadable_;
    ExcludedNames excluded_;
};

int StoppedBySignal() { return 128 + gStopSignal.load(); }

// What H and R compare with: the tree shown, its root as the history
// names it, and the history's file (empty: the user's own).
struct BrowseHistory {
    const DirectoryTree& tree;
    std::string root;
    std::string database;
};

// H and R: the runs of the root read once, the latest compared with at the
// first H, another when one is picked from R's list.
class ChangeSource {
  public:
    explicit ChangeSource(const BrowseHistory& history) : history_(history) {}

    // False, with the reason noted, when there is nothing to compare with.
    bool Before(BrowseKey key, Browser& browser) {
        if (!read_) {
            read_ = true;
            runs_ = RunsOfRoot(history_.database, history_.root, problem_);
            std::vector<std::string> lines;
            for (const RootRun& r : runs_) {
                lines.push_back(r.when + "  " + FormatBinarySize(r.total) +
                                (r.measure == Measure::kAllocated ? " on disk" : ""));
            }
            browser.SetRuns(std::move(lines));
        }
        if (runs_.empty()) {
            browser.SetNote(problem_);
            return false;
        }
        if (key == BrowseKey::kChange && !change_) return Compare(browser, 0);
        return true;
    }
    void After(Browser& browser) {
        const std::ptrdiff_t picked = browser.TakePickedRun();
        if (picked < 0 || static_cast<std::size_t>(picked) >= runs_.size()) return;
        if (!Compare(browser, static_cast<std::size_t>(picked))) return;
        if (!browser.ShowingChange()) browser.Press(BrowseKey::kChange);
        browser.SetNote("Change since " + runs_[static_cast<std::size_t>(picked)].when);
    }

  private:
    bool Compare(Browser& browser, std::size_t run) {
        std::unique_ptr<TreeComparison> next =
            CompareWithRun(history_.tree, history_.database, runs_[run].id, problem_);
        if (!next) {
            browser.SetNote(problem_);
            return false;
        }
        browser.SetChange(next.get(), runs_[run].when);
        change_ = std::move(next);
        return true;
    }

    const BrowseHistory& history_;
    bool read_ = false;
    std::vector<RootRun> runs_;
    std::string problem_;
    std::unique_ptr<TreeComparison> change_;
};

// Keys until q (false) or r (true, when `canReread`); a stop signal ends it
// too. `files`: the walk's file store, for D (null for a scan read back).
bool Browse(TerminalScreen& screen, Browser& browser, bool canReread, const FileStore* files,
            bool utf8, const BrowseHistory& history) {
    bool dirty = true;
    std::optional<DuplicateResult> duplicates;
    ChangeSource changes(history);
    for (;;) {
        if (gStopSignal.load() != 0) return false;
        if (dirty) {
            const TerminalSize size = screen.Size();
            browser.Resize(size.columns, size.rows);
            screen.Draw(browser.Lines());
        }
        // A quarter of a second at most between looks at the stop signal.
        const std::optional<BrowseKey> key = screen.ReadKey(250);
        dirty = key.has_value();
        // b: the browser stays read-only; the shell is the user's.
        const bool boxed = browser.TypingSearch() || browser.ShowingHelp() ||
                           browser.ShowingDetails() || browser.ShowingUnreadList() ||
                           browser.ShowingDuplicates() || browser.ShowingRuns();
        if (key == BrowseKey::kShell && !boxed) {
            browser.SetNote(screen.RunShell(browser.CurrentPath()));
            continue;
        }
        // D searches once (reading the files), then lists from what it found.
        if (key == BrowseKey::kDuplicates && !boxed && files != nullptr && !duplicates) {
            const SearchScreen on{
                [&screen] {
                    const TerminalSize size = screen.Size();
                    return std::pair(size.columns, size.rows);
                },
                [&screen](const std::vector<ScreenLine>& lines) { screen.Draw(lines); },
                [&screen] { return screen.ReadKey(0); }};
            DuplicateResult found = SearchDuplicatesOnScreen(on, *files, utf8);
            if (gStopSignal.load() != 0) return false;
            if (found.cancelled) {
                browser.SetNote("D: the search was stopped");
                continue;
            }
            duplicates = std::move(found);
            browser.SetDuplicates(&*duplicates);
        }
        if ((key == BrowseKey::kChange || key == BrowseKey::kPickRun) && !boxed &&
            !changes.Before(*key, browser))
            continue;
        // Walk Again, read-only as the window's.
        if (key == BrowseKey::kReread && !boxed) {
            if (canReread) return true;
            browser.SetNote("r: a scan read back cannot be read again");
            continue;
        }
        if (key && !browser.Press(*key, screen.LastCharacter())) return false;
        changes.After(browser);
    }
}

}  // namespace

int RunBrowse(const Arguments& args) {
    RunSettings settings = args.options.settings;
    if (settings.scanFile.empty()) {
        const AbsolutePath absolute = AbsoluteRoot(args.haveRoot ? args.root : ".");
        if (!absolute.problem.empty()) {
            std::fprintf(stderr, "tolvane-scan: %s\n", absolute.problem.c_str());
            return 1;
        }
        if (std::string problem = DirectoryProblem(absolute.path); !problem.empty()) {
            std::fprintf(stderr, "tolvane-scan: %s: %s\n", absolute.path.c_str(), problem.c_str());
            return 1;
        }
        settings.rootDirectory = absolute.path;
    } else if (settings.scanFile != ScanInput::kStandardInputName) {
        // Said as every other error is, before the screen is taken: the
        // run's own error stop would show only a number there. Not opened:
        // a FIFO would give its one stream to this look.
        if (access(settings.scanFile.c_str(), R_OK) != 0) {
            std::fprintf(stderr, "tolvane-scan: %s: %s\n", settings.scanFile.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }
    // The browser orders entries itself, and a walk it can stop.
    settings.sortedTree = false;
    settings.interruptible = true;
    settings.showSummary = false;
    settings.writeDataFile = false;
    settings.printReport = false;
    // c counts hard links the other way without walking again.
    settings.noteLinks = true;

    // Names are measured and drawn in the terminal's character set.
    std::setlocale(LC_CTYPE, "");
    const bool utf8 = LocaleIsUtf8();
    InstallBrowseStopHandlers();
    std::string problem;
    std::unique_ptr<TerminalScreen> screen = TerminalScreen::Open(problem);
    if (!screen) {
        std::fprintf(stderr, "tolvane-scan: %s\n", problem.c_str());
        return 1;
    }
    auto hostOwner = std::make_unique<BrowseHost>(settings, *screen, utf8);
    int status = 0;
    std::string messages;
    try {
        // r walks again and comes back to the directory it was pressed in
        // (as far as it is still there), in a browser over the new stores.
        std::vector<std::string> back;
        Measure measure = settings.measure;
        for (bool again = true; again;) {
            again = false;
            BrowseHost& host = *hostOwner;
            WalkRun run(host);
            if (WalkRun::SourceMaker maker = WalkSourceMaker()) {
                run.SetSourceMaker(std::move(maker));
            }
            host.DrawProgress();
            const RunOutcome outcome = run.Run();
            if (outcome == RunOutcome::kFailed) {
                status = 1;
            } else if (gStopSignal.load() != 0) {
                status = StoppedBySignal();
            } else if (outcome == RunOutcome::kCompleted && !host.Cancelled()) {
                Browser browser(host.TreeStore(), host.FileStoreOf(), measure, utf8);
                browser.SetUnreadable(host.Unreadable());
                browser.SetOnDisk(settings.scanFile.empty());
                browser.SetLinkCounting(settings.countLinksOnce,
                                        settings.countLinksOnce || settings.scanFile.empty());
                browser.SetExcluded(&host.Excluded());
                browser.Open(back);
                const BrowseHistory history{host.TreeStore(),
                                            settings.scanFile.empty()
                                                ? settings.rootDirectory
                                                : std::string(host.TreeStore().Tag(0)),
                                            args.options.history.database};
                const bool reread = Browse(
                    *screen, browser, settings.scanFile.empty(),
                    settings.scanFile.empty() ? &host.FileStoreOf() : nullptr, utf8, history);
                if (gStopSignal.load() != 0) status = StoppedBySignal();
                if (reread && status == 0) {
                    back = browser.CurrentNames();
                    measure = browser.ShownMeasure();
                    settings.countLinksOnce = browser.CountingLinksOnce();
                    hostOwner.reset();
                    hostOwner = std::make_unique<BrowseHost>(settings, *screen, utf8);
                    again = true;
                }
            }
        }
    } catch (const std::exception& error) {
        screen.reset();
        std::fprintf(stderr, "tolvane-scan: %s\n", error.what());
        return 1;
    }
    // The terminal as it was, then what the walk had to say.
    const BrowseHost& host = *hostOwner;
    screen.reset();
    std::fputs(host.Messages().c_str(), stderr);
    for (const std::string& line : host.Unreadable())
        std::fprintf(stderr, "tolvane-scan: %s\n", line.c_str());
    const std::uint64_t dirs = host.UnreadDirectories(), entries = host.UnreadEntries();
    if (dirs + entries == 0) return status;
    std::string text;
    const auto count = [&text](std::uint64_t n, const char* one, const char* many) {
        if (!text.empty()) text += " and ";
        text += std::to_string(n) + (n == 1 ? one : many);
    };
    if (dirs > 0) count(dirs, " directory", " directories");
    if (entries > 0) count(entries, " entry", " entries");
    text += dirs + entries == 1 ? " could not be read and counts as empty"
                                : " could not be read and count as empty";
    std::fprintf(stderr, "tolvane-scan: %s\n", text.c_str());
    // As a walk's: completed, but not everything is in the totals.
    return status == 0 ? kSomethingNotRead : status;
}

}  // namespace tolvane::cli
