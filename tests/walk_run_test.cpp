/*
 * Tests for WalkRun that drive it through a RecordingHost, which logs each host call the run makes
 * (settings, cancel button, pointer, messages, progress, unreadable entries) and supplies the
 * clock, the listing source and a printer that forwards to a recording one. The tests check the
 * exact texts, the order of host calls, and every output: CSV data file, JSON export, printed
 * lines, directory tree and file store. They also cover runs that are stepped, cancelled, refused,
 * failed, or broken by a host exception. A fresh FixtureTree and host are built per case, so no
 * state passes between cases except where one run object is reused on purpose.
 */
#include "run/walk_run.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <stdexcept>

#include "failing_source.h"
#include "fixture_tree.h"
#include "recording_print_device.h"
#include "text/file_type.h"

namespace tolvane {
namespace {

using testing::FailingSource;
using testing::FixtureTree;
using testing::NamesIn;
using testing::ReadFile;

// The run owns the printer it opens; this one passes everything on to a
// recording printer the test can look at afterwards.
class ForwardingPrinter : public PrintDevice {
  public:
    // Holds a reference only, so the recording printer stays with the host after the run destroys
    // this wrapper, and the test can still read its lines and `ended` flag.
    explicit ForwardingPrinter(PrintDevice& to) : to_(to) {}
    int Orientation() override { return to_.Orientation(); }
    void PrintLine(const std::vector<PrintItem>& items) override { to_.PrintLine(items); }
    void NewPage() override { to_.NewPage(); }
    void EndDocument() override { to_.EndDocument(); }
    // Forwarded too, so a run that abandons its document still reaches the recording printer.
    void Abandon() noexcept override { to_.Abandon(); }

  private:
    PrintDevice& to_;
};

// Writes down what the run does to the window, in order.
class RecordingHost : public RunHost {
  public:
    // Logs "settings" on each read, so counting those entries tells how many runs really started;
    // the root is put into the copy, so a test sets `root` rather than `settings.rootDirectory`.
    RunSettings ReadSettings() override {
        log.push_back("settings");
        RunSettings s = settings;
        s.rootDirectory = root;
        return s;
    }
    // Reads the live `settings`, not the copy handed out at start, so a change made after Start is
    // what the run sees when it asks at the end.
    bool ReadShowSummary() override { return settings.showSummary; }
    void ShowProgress(const RunProgress& p) override { progress.push_back(p.directories); }
    void ShowCancelButton(bool v) override { log.push_back(v ? "show cancel" : "hide cancel"); }
    // Asked at the end of every directory's listing, and once at the end.
    bool CancelRequested() override {
        // The count starts at 1 and onAsk runs before `cancel` is returned, so a hook that sets
        // `cancel` on ask N makes that very check answer true.
        ++asks;
        if (onAsk) onAsk(asks);
        return cancel;
    }
    // A completed run's log shows "clear cancel" right after "show cancel", so a stale request
    // from an earlier run cannot stop the new one.
    void ClearCancelRequest() override {
        cancel = false;
        log.push_back("clear cancel");
    }
    void SetBusyPointer(bool b) override { log.push_back(b ? "busy" : "default pointer"); }
    void Beep() override { log.push_back("beep"); }
    void ShowMessage(std::string_view text, MessageKind kind) override {
        // The title comes from MessageTitle; the error-stop test expects it empty and the summary
        // expects "Tolvane Results".
        messages.push_back({std::string(text), std::string(MessageTitle(kind))});
        log.push_back("message");
    }
    DirectoryTree* Tree() override { return &tree; }
    FileStore* Files() override { return files; }
    std::unique_ptr<PrintDevice> OpenPrinter() override {
        // The run turns this throw into an error stop; the tests expect its message as "Error
        // Number: 1001 occured.  \nThe printer could not print: no default printer".
        if (noPrinter) throw RunError::Ours(error_numbers::kPrinterFailed, "no default printer");
        return std::make_unique<ForwardingPrinter>(printer);
    }
    // A clock that moves six seconds a reading, and the sequential source
    // unless the test makes its own.
    void Attach(WalkRun& run) {
        // Each reading adds six, so two readings differ by 6.0, which the summaries expect as
        // "Execution Time: 6. seconds.".
        run.SetClock([this] { return clock += 6.0; });
        // The thread count passed in is ignored; makeSource is checked on every call, so a test
        // can clear it between two runs of one WalkRun.
        run.SetSourceMaker(
            [this](unsigned) { return makeSource ? makeSource() : MakeSystemListingSource(); });
    }
    void ReportUnreadable(std::string_view path, int error, bool directory) override {
        // One string per report, "directory " or "entry " then path and error number; the tests
        // sort both lists before comparing, so report order does not matter.
        unreadable.push_back((directory ? "directory " : "entry ") + std::string(path) + " " +
                             std::to_string(error));
    }

    std::string root;
    RunSettings settings;
    bool cancel = false;
    bool noPrinter = false;
    int asks = 0;
    double clock = 0;
    std::function<void(int)> onAsk;
    std::function<std::unique_ptr<ListingSource>()> makeSource;
    std::vector<std::string> unreadable;
    std::vector<std::string> log;
    std::vector<std::uint64_t> progress;  // directories, each time progress was shown
    std::vector<std::pair<std::string, std::string>> messages;
    DirectoryTree tree;
    // Left null unless a test hands over its own store; only the file-store test does.
    FileStore* files = nullptr;
    testing::RecordingPrintDevice printer;
};

// Three directories below the root (A, A/B, C) and four files, 2048 + 1024 + 512 + 1 = 3585 bytes;
// in KB the tests expect rows of 2, 3, 1 and 4.
void MakeFixture(FixtureTree& t) {
    t.File("A/B/b1", 2048);
    t.File("A/a1", 1024);
    t.File("C/c1", 512);
    t.File("r1", 1);
}

TEST(RunTexts, CaptionSummaryAndErrorAreExact) {
    EXPECT_EQ(ProgressCaption(1234, false), "1,234 Directories Processed...");
    EXPECT_EQ(ProgressCaption(0, true),
              "Click this box to Cancel execution\n\n0 Directories Processed...");
    EXPECT_EQ(SummaryText(1234, 5, 12.0),
              "Total number of Directories: 1,234\nTotal number of files: 5\n"
              "Execution Time: 12. seconds.");
    EXPECT_EQ(SummaryText(0, 0, 3.456),
              "Total number of Directories: 0\nTotal number of files: 0\n"
              "Execution Time: 3.46 seconds.");
    EXPECT_EQ(ErrorStopText(2, "No such file or directory"),
              "Error Number: 2 occured.  \nNo such file or directory");
}

TEST(WalkRun, CompletedRunFillsEveryOutputInOrder) {
    FixtureTree t;
    MakeFixture(t);
    RecordingHost host;
    host.root = t.Root();
    host.settings.unit = UnitChoice::kKB;
    host.settings.writeDataFile = true;
    host.settings.dataFilePath = t.Path("out.csv");
    host.settings.printReport = true;
    WalkRun run(host);
    host.Attach(run);
    ASSERT_EQ(run.Run(), RunOutcome::kCompleted);

    // The busy pointer is set and reset between clearing the request and hiding the cancel button,
    // and the beep comes just before the summary message.
    EXPECT_EQ(host.log,
              (std::vector<std::string>{"settings", "show cancel", "clear cancel", "busy",
                                        "default pointer", "hide cancel", "beep", "message"}));
    // Progress is shown between slices, not per directory: this run is one.
    EXPECT_EQ(host.progress, (std::vector<std::uint64_t>{0}));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].first,
              "Total number of Directories: 3\nTotal number of files: 4\n"
              "Execution Time: 6. seconds.");
    EXPECT_EQ(host.messages[0].second, "Tolvane Results");

    const std::string r = t.Root();
    // Rows come deepest first and the root last, each as a quoted path, a comma, the size in the
    // chosen unit and CRLF.
    EXPECT_EQ(ReadFile(t.Path("out.csv")), "\"" + r + "/A/B\",2\r\n\"" + r + "/A\",3\r\n\"" + r +
                                               "/C\",1\r\n\"" + r + "\",4\r\n");
    ASSERT_EQ(host.printer.lines.size(), 11u);
    EXPECT_EQ(host.printer.lines[5], "    Level   Directory Path And Size(KB)");
    EXPECT_EQ(host.printer.lines[10], "     1      " + r + "   4 KB");
    EXPECT_TRUE(host.printer.ended);

    const DirectoryTree& tree = host.tree;
    ASSERT_EQ(tree.Size(), 4u);
    // The root node shows its full path and is expanded; children show only their name, then the
    // size.
    EXPECT_EQ(tree.Text(0), r + "    4 KB");
    EXPECT_TRUE(tree.IsExpanded(0));
    EXPECT_EQ(tree.Text(tree.Child(0, 0)), "A    3 KB");
    EXPECT_EQ(tree.Tag(*tree.Find("X 3")), r + "/A/B");
}

// Cancelling on the second check, right after A/B's listing, stops the run with one CSV row in
// bytes (2048), no tree and no summary; the printer is still ended and the run is no longer
// running.
TEST(WalkRun, InterruptibleRunCancelsAtTheNextCheck) {
    FixtureTree t;
    MakeFixture(t);
    RecordingHost host;
    host.root = t.Root();
    host.settings.interruptible = true;
    host.settings.writeDataFile = true;
    host.settings.dataFilePath = t.Path("out.csv");
    host.settings.printReport = true;
    // The second check follows the second directory's listing.
    host.onAsk = [&](int ask) {
        if (ask == 2) host.cancel = true;
    };
    WalkRun run(host);
    host.Attach(run);
    ASSERT_EQ(run.Run(), RunOutcome::kCancelled);
    EXPECT_TRUE(host.tree.Empty());
    EXPECT_TRUE(host.messages.empty());  // no summary after a cancel
    EXPECT_EQ(host.log.back(), "hide cancel");
    EXPECT_EQ(ReadFile(t.Path("out.csv")), "\"" + t.Root() + "/A/B\",2048\r\n");
    EXPECT_TRUE(host.printer.ended);
    // An interruptible run never shows the busy pointer.
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "busy"), 0);
    EXPECT_FALSE(run.Running());
}

// Whatever the slices, the outputs are those of one whole run, byte for byte.
TEST(WalkRun, SteppedRunWritesWhatAWholeRunWrites) {
    FixtureTree t;
    MakeFixture(t);
    // More entries than one slice takes.
    for (int i = 0; i < 300; ++i) t.File("many/d" + std::to_string(i) + "/f", std::uint64_t(i));
    FixtureTree out;
    auto run = [&](bool stepped, const std::string& name) {
        RecordingHost host;
        host.root = t.Root();
        host.settings.writeDataFile = true;
        host.settings.dataFilePath = out.Path(name + ".csv");
        host.settings.exportPath = out.Path(name + ".json");
        host.settings.printReport = true;
        host.settings.showSummary = false;
        WalkRun walk(host);
        host.Attach(walk);
        if (stepped) {
            EXPECT_TRUE(walk.Start());
            EXPECT_TRUE(walk.Running());
            int steps = 0;
            while (walk.Step(0)) ++steps;
            EXPECT_GT(steps, 0);
            EXPECT_EQ(walk.Outcome(), RunOutcome::kCompleted);
        } else {
            EXPECT_EQ(walk.Run(), RunOutcome::kCompleted);
        }
        // The export without its metadata (the time it was made).
        const std::string json = ReadFile(out.Path(name + ".json"));
        std::string texts;
        for (NodeId n = 0; n < host.tree.Size(); ++n) texts += host.tree.Text(n) + "\n";
        return std::vector<std::string>{ReadFile(out.Path(name + ".csv")),
                                        json.substr(json.find('}')), texts,
                                        std::to_string(host.printer.lines.size())};
    };
    // The CSV, the export after its metadata, every tree node's text and the printed line count
    // must all match.
    EXPECT_EQ(run(true, "stepped"), run(false, "whole"));
}

TEST(WalkRun, ASecondStartWhileARunIsSteppedIsRefused) {
    FixtureTree t;
    MakeFixture(t);
    RecordingHost host;
    host.root = t.Root();
    host.settings.interruptible = true;
    WalkRun run(host);
    host.Attach(run);
    ASSERT_TRUE(run.Start());
    // While a stepped run is active, Run is refused and a second Start fails; neither reads the
    // settings again.
    EXPECT_EQ(run.Run(), RunOutcome::kRefused);
    EXPECT_FALSE(run.Start());
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "settings"), 1);
    while (run.Step(0)) {
    }
    EXPECT_EQ(run.Outcome(), RunOutcome::kCompleted);
    EXPECT_EQ(host.tree.Size(), 4u);
    // After the steps end, Progress holds the whole fixture: 3 directories, 4 files, 3585 bytes.
    const RunProgress done = run.Progress();
    EXPECT_EQ(done.directories, 3u);
    EXPECT_EQ(done.files, 4u);
    EXPECT_EQ(done.bytes, 2048u + 1024 + 512 + 1);
}

TEST(WalkRun, SummaryOptionIsReadAtTheEnd) {
    FixtureTree t;
    RecordingHost host;
    host.root = t.Root();
    host.settings.interruptible = true;
    WalkRun run(host);
    host.Attach(run);
    ASSERT_TRUE(run.Start());
    // Switched off after Start; no summary appears, so the option is read when the run ends.
    host.settings.showSummary = false;
    while (run.Step(0)) {
    }
    EXPECT_EQ(run.Outcome(), RunOutcome::kCompleted);
    EXPECT_TRUE(host.messages.empty());
}

// Something the run does not expect (a host's own error) passes through, and
// the run is not left marked running: the next one starts.
TEST(WalkRun, AnUnexpectedErrorEndsTheRunAndTheNextOneStarts) {
    FixtureTree t;
    MakeFixture(t);
    // With 0 the source maker throws before any check, since asks start at 1; with 2 the host
    // throws at the second cancel check, in the middle of the walk.
    for (const int throwAt : {0, 2}) {
        RecordingHost host;
        host.root = t.Root();
        host.settings.writeDataFile = true;
        host.settings.dataFilePath = t.Path("out.csv");
        host.onAsk = [&](int ask) {
            if (ask == throwAt) throw std::logic_error("host fault");
        };
        WalkRun run(host);
        host.Attach(run);
        if (throwAt == 0)
            host.makeSource = []() -> std::unique_ptr<ListingSource> {
                throw std::logic_error("host fault");
            };
        EXPECT_THROW(run.Run(), std::logic_error);
        EXPECT_FALSE(run.Running());
        host.onAsk = {};
        host.makeSource = {};
        // With both hooks cleared the same WalkRun completes and rewrites the data file, which
        // starts with a quote.
        EXPECT_EQ(run.Run(), RunOutcome::kCompleted);
        EXPECT_EQ(ReadFile(t.Path("out.csv")).substr(0, 1), "\"");
    }
}

TEST(WalkRun, ErrorStopReportsClosesEverythingAndLeavesTheProgramUsable) {
    FixtureTree t;
    MakeFixture(t);
    struct Case {
        const char* what;
        bool badCsv;
        bool noPrinter;
        std::string expectedStart;
    };
    const Case cases[] = {
        {"unwritable data file", true, false,
         "Error Number: 2 occured.  \nNo such file or directory: "},
        {"no printer", false, true,
         "Error Number: 1001 occured.  \nThe printer could not print: no default printer"},
    };
    for (const auto& c : cases) {
        RecordingHost host;
        host.root = t.Root();
        host.settings.writeDataFile = true;
        // A data file under a directory that does not exist gives error 2 and the system's text
        // for it.
        host.settings.dataFilePath = c.badCsv ? t.Path("no/such/dir/out.csv") : t.Path("ok.csv");
        host.settings.printReport = c.noPrinter;
        host.noPrinter = c.noPrinter;
        WalkRun run(host);
        host.Attach(run);
        host.Attach(run);
        ASSERT_EQ(run.Run(), RunOutcome::kFailed) << c.what;
        ASSERT_EQ(host.messages.size(), 1u) << c.what;
        // rfind from position 0 returns 0 only when the message starts with the expected text.
        EXPECT_EQ(host.messages[0].first.rfind(c.expectedStart, 0), 0u) << host.messages[0].first;
        EXPECT_EQ(host.messages[0].second, "");  // the program's own title
        EXPECT_TRUE(host.tree.Empty());
        EXPECT_EQ(host.log.back(), "hide cancel");
        // The data file was closed: another run can replace it.
        host.settings.dataFilePath = t.Path("again.csv");
        host.settings.printReport = false;
        host.messages.clear();
        EXPECT_EQ(run.Run(), RunOutcome::kCompleted) << c.what;
        EXPECT_FALSE(ReadFile(t.Path("again.csv")).empty());
    }
}

// The walk and a scan read back fill the store alike, also when the scan
// lists a directory's files after its subdirectories.
TEST(WalkRun, FileStoreHoldsEveryFileOnlyWhenAsked) {
    FixtureTree t;
    MakeFixture(t);
    t.File("A/B/Photo.JPG", 300);
    t.File("A/.hidden", 7);
    t.Symlink("C/link", "../r1");
    const std::string r = t.Root();
    FixtureTree elsewhere;
    const std::string scan = elsewhere.Path("scan.json");
    // Lines up with MakeFixture plus the extra files, but lists A's subdirectory B before A's
    // files and "link" as a file of 5 bytes.
    std::ofstream(scan, std::ios::binary)
        << "[1,2,{},[{\"name\":\"" << r << "\"},\n"
        << "[{\"name\":\"A\"},[{\"name\":\"B\"},{\"name\":\"Photo.JPG\",\"asize\":300},"
           "{\"name\":\"b1\",\"asize\":2048}],\n"
        << "{\"name\":\".hidden\",\"asize\":7},{\"name\":\"a1\",\"asize\":1024}],\n"
        << "[{\"name\":\"C\"},{\"name\":\"c1\",\"asize\":512},{\"name\":\"link\",\"asize\":5}],\n"
        << "{\"name\":\"r1\",\"asize\":1}]]";
    for (bool fromScan : {false, true}) {
        SCOPED_TRACE(fromScan ? "scan read back" : "walk");
        RecordingHost host;
        host.root = t.Root();
        if (fromScan) host.settings.scanFile = scan;
        FileStore store;
        host.files = &store;
        WalkRun run(host);
        ASSERT_EQ(run.Run(), RunOutcome::kCompleted);

        // Directories by slot, the root first; a directory's files together.
        ASSERT_EQ(store.DirectoryCount(), 4u);
        EXPECT_EQ(store.FileCount(), 7u);  // the link counts as a file, as in the walk
        std::vector<std::string> seen;
        for (DirIndex d = 0; d < store.DirectoryCount(); ++d) {
            for (std::uint32_t k = 0; k < store.FilesIn(d); ++k) {
                const FileIndex f = store.FirstFile(d) + k;
                // Skipped because its size is that of the link itself, not of the file it points
                // to.
                if (store.FileName(f) == "link") continue;  // its size is the link's own
                seen.push_back(store.Path(d) + "/" + std::string(store.FileName(f)) + " " +
                               std::to_string(store.FileSize(f)) + " " +
                               store.TypeName(store.FileType(f)));
            }
        }
        std::sort(seen.begin(), seen.end());
        // A name with no short extension, as ".hidden" or "b1", has an empty type name, hence the
        // trailing space.
        EXPECT_EQ(seen, (std::vector<std::string>{r + "/A/.hidden 7 ", r + "/A/B/Photo.JPG 300 jpg",
                                                  r + "/A/B/b1 2048 ", r + "/A/a1 1024 ",
                                                  r + "/C/c1 512 ", r + "/r1 1 "}));
        // Slots go root 0, A 1, A/B 2, so A/B's parent is slot 1.
        EXPECT_EQ(store.Parent(2), 1u);  // A/B below A

        // An error stop leaves no half-filled store behind: a walk's is
        // emptied, and a scan's own stores never reach the host, whose store
        // stays as the last whole read left it.
        host.settings.printReport = true;
        host.noPrinter = true;
        ASSERT_EQ(run.Run(), RunOutcome::kFailed);
        // After the failed run the walk's store keeps only one directory and no files, while the
        // scan's store is untouched at 4 and 7.
        EXPECT_EQ(store.FileCount(), fromScan ? 7u : 0u);
        EXPECT_EQ(store.DirectoryCount(), fromScan ? 4u : 1u);
    }
}

TEST(FileStore, TypeIsAShortPlainExtensionInLowerCase) {
    const struct {
        const char* name;
        const char* type;
    } cases[] = {
        {"a.TXT", "txt"},          {"archive.tar.gz", "gz"},
        {".bashrc", ""},           {"noext", ""},
        {"trailing.", ""},         {"x.verylongextension", ""},
        {"report.2024 final", ""}, {"a.b\\c", ""},
        {"Makefile.in", "in"},     {"\xff.\xfe", ""},
        {"libz.so.1.2.13", "so"},  {"ls.1", "1"},
        {"x.tar.2", "tar"},        {"2024.12", "12"},
    };
    // The type is the lower-cased last extension, or empty when the name has none, when the
    // extension is too long, or when it contains a space or backslash; the numeric cases pin which
    // dotted part counts.
    for (const auto& c : cases) EXPECT_EQ(TypeOfName(c.name), c.type) << c.name;
}

// What a run could not read is counted, told to the host in its place, and
// added to the summary as one line; a run that read everything keeps the
// summary's three lines (CompletedRunFillsEveryOutputInOrder).
TEST(WalkRun, SummarySaysHowManyDirectoriesCouldNotBeRead) {
    FixtureTree t;
    MakeFixture(t);
    t.Dir("D");
    const std::string r = t.Root();
    struct Case {
        std::map<std::string, int> directories;
        std::map<std::string, int> entries;
        const char* lastLine;  // nullptr: the three lines only
    };
    const Case cases[] = {
        {{{r + "/A/B", EACCES}}, {}, "1 directory could not be read."},
        {{{r + "/A/B", EACCES}, {r + "/D", EIO}},
         {{r + "/C/c1", EACCES}},
         "2 directories could not be read."},
        {{}, {{r + "/C/c1", EACCES}}, nullptr},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        host.root = r;
        // The lambda captures the case by reference, so each new source fails exactly that case's
        // paths with their error numbers.
        host.makeSource = [&c] {
            auto source = std::make_unique<FailingSource>();
            source->unreadableDirectories = c.directories;
            source->unstatableEntries = c.entries;
            return source;
        };
        WalkRun run(host);
        host.Attach(run);
        host.Attach(run);
        ASSERT_EQ(run.Run(), RunOutcome::kCompleted);
        // Failing entries are counted apart from directories; the third case fails only an entry
        // and its summary keeps three lines.
        EXPECT_EQ(run.UnreadDirectories(), c.directories.size());
        EXPECT_EQ(run.UnreadEntries(), c.entries.size());
        std::vector<std::string> told;
        for (const auto& [path, error] : c.directories) {
            told.push_back("directory " + path + " " + std::to_string(error));
        }
        for (const auto& [path, error] : c.entries) {
            told.push_back("entry " + path + " " + std::to_string(error));
        }
        std::sort(told.begin(), told.end());
        std::sort(host.unreadable.begin(), host.unreadable.end());
        EXPECT_EQ(host.unreadable, told);
        ASSERT_EQ(host.messages.size(), 1u);
        const std::string& text = host.messages[0].first;
        // Everything after the last newline: the unread-directories line when there is one,
        // otherwise the execution time.
        const std::string last = text.substr(text.rfind('\n') + 1);
        EXPECT_EQ(last, c.lastLine ? c.lastLine : "Execution Time: 6. seconds.") << text;
    }
    // The fifth argument counts unread directories and the sixth entries left out by the
    // exclusions; each gets its own line only when non-zero, singular for 1, with thousands
    // separators.
    EXPECT_EQ(SummaryText(3, 4, 12.0, {}, 1234),
              "Total number of Directories: 3\nTotal number of files: 4\n"
              "Execution Time: 12. seconds.\n1,234 directories could not be read.");
    // What the exclusions left out comes last, counted like the rest.
    EXPECT_EQ(SummaryText(3, 4, 12.0, {}, 1, 1),
              "Total number of Directories: 3\nTotal number of files: 4\n"
              "Execution Time: 12. seconds.\n1 directory could not be read.\n"
              "1 entry left out by the exclusions.");
    EXPECT_EQ(SummaryText(3, 4, 12.0, {}, 0, 2345),
              "Total number of Directories: 3\nTotal number of files: 4\n"
              "Execution Time: 12. seconds.\n2,345 entries left out by the exclusions.");
}

// A run that fails, before the walk or in the middle of it, keeps the data
// file of an earlier run as it was and leaves nothing beside it; a cancelled
// run puts the records it wrote in its place, as a completed one does, but
// one stopped before its first record (while a scan is read, say) has none
// to put there and keeps the earlier file too.
TEST(WalkRun, OnlyARunThatEndsReplacesAnEarlierDataFile) {
    FixtureTree t;
    MakeFixture(t);
    const std::string r = t.Root();
    const std::string earlier = "\"/earlier\",1\r\n";
    struct Case {
        const char* what;
        bool noPrinter;
        int printerFailsAtLine;
        bool overflow;
        int cancelAtCheck;
        RunOutcome outcome;
        std::string expected;   // the file afterwards
        bool fromScan = false;  // read back from a scan of the fixture
    };
    const std::string whole = "\"" + r + "/A/B\",2048\r\n\"" + r + "/A\",3072\r\n\"" + r +
                              "/C\",512\r\n\"" + r + "\",3585\r\n";
    // Fields in order: no printer, printer line that fails (-1 never), overflow, cancel check (0
    // never), outcome, file afterwards, and whether a scan is read back.
    const Case cases[] = {
        {"no printer", true, -1, false, 0, RunOutcome::kFailed, earlier},
        {"printer fails mid-run", false, 9, false, 0, RunOutcome::kFailed, earlier},
        {"a total overflows", false, -1, true, 0, RunOutcome::kFailed, earlier},
        {"cancelled", false, -1, false, 2, RunOutcome::kCancelled, "\"" + r + "/A/B\",2048\r\n"},
        {"cancelled before the first record", false, -1, false, 1, RunOutcome::kCancelled, earlier},
        {"stopped while the scan is read", false, -1, false, 1, RunOutcome::kCancelled, earlier,
         true},
        {"a scan read back", false, -1, false, 0, RunOutcome::kCompleted, whole, true},
        {"completed", false, -1, false, 0, RunOutcome::kCompleted, whole},
    };
    for (const Case& c : cases) {
        FixtureTree out;
        const std::string csv = out.Path("out.csv");
        {
            // An earlier run's file is put in place first, so each case shows whether the run
            // replaced it.
            std::FILE* f = std::fopen(csv.c_str(), "wb");
            std::fputs(earlier.c_str(), f);
            std::fclose(f);
        }
        RecordingHost host;
        host.root = r;
        host.settings.writeDataFile = true;
        host.settings.dataFilePath = csv;
        host.settings.printReport = true;
        // Only cases that cancel make the run interruptible.
        host.settings.interruptible = c.cancelAtCheck > 0;
        if (c.fromScan) {
            host.settings.scanFile = out.Path("scan.json");
            std::FILE* f = std::fopen(host.settings.scanFile.c_str(), "wb");
            std::fprintf(f,
                         "[1,2,{},[{\"name\":\"%s\"},[{\"name\":\"A\"},[{\"name\":\"B\"},"
                         "{\"name\":\"b1\",\"asize\":2048}],{\"name\":\"a1\",\"asize\":1024}],"
                         "[{\"name\":\"C\"},{\"name\":\"c1\",\"asize\":512}],"
                         "{\"name\":\"r1\",\"asize\":1}]]",
                         r.c_str());
            std::fclose(f);
        }
        host.noPrinter = c.noPrinter;
        host.printer.failAtLine = c.printerFailsAtLine;
        host.onAsk = [&](int ask) {
            if (ask == c.cancelAtCheck) host.cancel = true;
        };
        if (c.overflow) {
            host.makeSource = [&] {
                auto source = std::make_unique<FailingSource>();
                // A file of UINT64_MAX bytes makes the totals above C overflow and the run fail.
                source->sizes = {{r + "/C/c1", UINT64_MAX}};
                return source;
            };
        }
        WalkRun run(host);
        host.Attach(run);
        host.Attach(run);
        EXPECT_EQ(run.Run(), c.outcome) << c.what;
        EXPECT_EQ(ReadFile(csv), c.expected) << c.what;
        // Only the data file, and the scan when there is one, may be left in the directory, so a
        // failed or cancelled run leaves no other file beside them.
        std::set<std::string> names{"out.csv"};
        if (c.fromScan) names.insert("scan.json");
        EXPECT_EQ(NamesIn(out.Root()), names) << c.what;
    }
}

}  // namespace
}  // namespace tolvane
