// The terminal browser's logic without a terminal: which entries a directory
// shows and in what order, moving, entering and leaving, the details, and the
// lines handed to the screen; and how names are made safe for a terminal.
#include "cli/browser.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <string>

#include "cli/name_key_sort.h"
#include "cli/terminal_text.h"
#include "format/binary_size.h"
#include "format/text_columns.h"

namespace tolvane {
namespace {

using cli::BrowseKey;

// /r: files "file1" (500, 512 on disk), "Zeta" (500, 512), a file whose
// name holds an escape and a byte that is not UTF-8 (1 byte), and
//   big/   "a.bin" 1000 (4096), inner/ "x" 50 (4096)
//   small/ "s" 10 (4096), marked unreadable
// built in the order a walk reports it. Modified, newest first: x (so big),
// file1, the odd file, a.bin; Zeta's and s's times (so small's) unknown.
class BrowserFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        std::setlocale(LC_CTYPE, "C.UTF-8");
        const SizeUnit unit = ChooseSizeUnit(UnitChoice::kBytes);
        tree.AddRoot("/r");
        files.Reset("/r");
        files.AddFile(1, "file1", 500, 512, 0, kFile1Time);
        files.AddFile(1, "Zeta", 500, 512);
        files.AddFile(1, "odd\x1b[2J\xff", 1, 0, file_marks::kHardLinked, 1600000000);
        Found(1, 2, "big");
        files.AddFile(2, "a.bin", 1000, 4096, 0, 1500000000);
        Found(2, 3, "inner");
        files.AddFile(3, "x", 50, 4096, 0, kNewestTime);
        tree.SetOwnNewest(3, kNewestTime);
        Finish(3, 50, 4096, 1, unit);
        tree.SetOwnNewest(2, 1500000000);
        Finish(2, 1050, 8192, 2, unit);
        Found(1, 4, "small");
        files.AddFile(4, "s", 10, 4096);
        tree.MarkNode(4, node_marks::kUnreadable);
        Finish(4, 10, 4096, 1, unit);
        tree.SetOwnNewest(1, kFile1Time);
        Finish(1, 2061, 13312, 6, unit);
    }
    void Found(std::uint64_t parent, std::uint64_t slot, const std::string& name) {
        tree.AddChild(parent, slot, name);
        files.DirectoryFound(parent, slot, name);
    }
    void Finish(std::uint64_t slot, std::uint64_t bytes, std::uint64_t disk, std::uint64_t count,
                SizeUnit unit) {
        tree.SetAllocated(slot, disk);
        tree.FinishNode(slot, bytes, unit, false, false, count);
    }
    static std::string Names(const cli::Browser& b) {
        std::string names;
        for (std::size_t i = 0; i < b.RowCount(); ++i) {
            if (b.Row(i).kind == cli::RowKind::kUp) continue;  // seen in its own test
            if (!names.empty()) names += ' ';
            names += b.Name(b.Row(i));
        }
        return names;
    }
    static std::string Selected(const cli::Browser& b) {
        return std::string(b.Name(b.Row(b.Cursor())));
    }
    static std::string AllText(const std::vector<cli::ScreenLine>& lines) {
        std::string text;
        for (const cli::ScreenLine& l : lines) text += l.text + "\n";
        return text;
    }

    static constexpr FileTime kNewestTime = 1760000000;  // 2025-10-09 08:53:20 UTC
    static constexpr FileTime kFile1Time = 1700000000;   // 2023-11-14 22:13:20 UTC
    DirectoryTree tree;
    FileStore files;
    const std::string odd = "odd\x1b[2J\xff";
};

TEST_F(BrowserFixture, OrdersEntriesAsAsked) {
    cli::Browser b(tree, files, Measure::kLength);
    struct Step {
        BrowseKey key;
        std::string names;  // after the key
    };
    // Equal sizes and counts keep the order found, directories first.
    const Step steps[] = {
        {BrowseKey::kOther, "big file1 Zeta small " + odd},
        {BrowseKey::kOrderName, "big file1 " + odd + " small Zeta"},
        {BrowseKey::kOrderName, "Zeta small " + odd + " file1 big"},  // again: turned round
        {BrowseKey::kOrderSize, "big file1 Zeta small " + odd},
        {BrowseKey::kOrderSize, odd + " small file1 Zeta big"},
        {BrowseKey::kOrderItems, "big small file1 Zeta " + odd},  // 3 items, 1, files 0: as found
        // Newest first, unknown times last either way.
        {BrowseKey::kOrderModified, "big file1 " + odd + " small Zeta"},
        {BrowseKey::kOrderModified, odd + " file1 big small Zeta"},
        {BrowseKey::kOrderSize, "big file1 Zeta small " + odd},
        {BrowseKey::kToggleMeasure, "big small file1 Zeta " + odd},  // space on disk
        {BrowseKey::kToggleMeasure, "big file1 Zeta small " + odd},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(b.Press(s.key));
        EXPECT_EQ(Names(b), s.names) << static_cast<int>(s.key);
    }
    b.Press(BrowseKey::kOrderModified);
    EXPECT_EQ(b.Order(), cli::BrowseOrder::kModified);
    EXPECT_NE(AllText(b.Lines()).find("Order: modified v"), std::string::npos);
}

TEST_F(BrowserFixture, EntersLeavesAndKeepsTheCursorOnItsEntry) {
    cli::Browser b(tree, files, Measure::kLength);
    EXPECT_EQ(Selected(b), "big");
    b.Press(BrowseKey::kEnter);
    EXPECT_EQ(b.Current(), DirectoryTree::FromSlot(2));
    EXPECT_EQ(Names(b), "a.bin inner");
    b.Press(BrowseKey::kDown);
    b.Press(BrowseKey::kEnter);
    EXPECT_EQ(Names(b), "x");
    b.Press(BrowseKey::kEnter);  // a file: stays
    EXPECT_EQ(Names(b), "x");
    b.Press(BrowseKey::kLeave);
    EXPECT_EQ(Selected(b), "inner");  // where it came from
    b.Press(BrowseKey::kLeave);
    EXPECT_EQ(b.Current(), tree.Root());
    EXPECT_EQ(Selected(b), "big");
    b.Press(BrowseKey::kLeave);  // the root has no parent
    EXPECT_EQ(b.Current(), tree.Root());
    // A new order keeps the cursor on its entry.
    b.Press(BrowseKey::kDown);
    b.Press(BrowseKey::kDown);
    EXPECT_EQ(Selected(b), "Zeta");
    b.Press(BrowseKey::kOrderName);
    EXPECT_EQ(Selected(b), "Zeta");
}

TEST_F(BrowserFixture, MovesAndScrollsWithinTheScreen) {
    cli::Browser b(tree, files, Measure::kLength);
    b.Resize(80, 6);  // title, path, three entries, status
    struct Step {
        BrowseKey key;
        std::size_t cursor, top;
    };
    const Step steps[] = {
        {BrowseKey::kUp, 0, 0},       {BrowseKey::kDown, 1, 0}, {BrowseKey::kDown, 2, 0},
        {BrowseKey::kDown, 3, 1},     {BrowseKey::kEnd, 4, 2},  {BrowseKey::kDown, 4, 2},
        {BrowseKey::kPageUp, 1, 1},   {BrowseKey::kHome, 0, 0}, {BrowseKey::kPageDown, 3, 1},
        {BrowseKey::kPageDown, 4, 2},
    };
    for (const Step& s : steps) {
        b.Press(s.key);
        EXPECT_EQ(b.Cursor(), s.cursor) << static_cast<int>(s.key);
        EXPECT_EQ(b.Top(), s.top) << static_cast<int>(s.key);
    }
    // A taller screen shows everything again from the top.
    b.Resize(80, 24);
    EXPECT_EQ(b.Top(), 0u);
    EXPECT_EQ(b.Cursor(), 4u);
}

TEST_F(BrowserFixture, LinesFillTheScreenSafely) {
    cli::Browser b(tree, files, Measure::kLength);
    for (std::size_t columns : {80u, 120u, 40u}) {
        b.Resize(columns, 24);
        const std::vector<cli::ScreenLine> lines = b.Lines();
        ASSERT_EQ(lines.size(), 24u);
        for (const cli::ScreenLine& l : lines) {
            EXPECT_EQ(cli::TerminalText(l.text, true).cells, columns) << l.text;
            EXPECT_EQ(l.text.find('\x1b'), std::string::npos) << l.text;
        }
    }
    b.Resize(80, 24);
    const std::vector<cli::ScreenLine> lines = b.Lines();
    EXPECT_NE(lines[1].text.find("/r "), std::string::npos);
    // Size, share and bar, item count, the name; directories marked.
    EXPECT_EQ(lines[2].text.rfind("  1.03 KiB [ 50.9% #####     ]        3 /big ", 0), 0u)
        << lines[2].text;
    EXPECT_TRUE(lines[2].selected);
    EXPECT_FALSE(lines[3].selected);
    EXPECT_NE(lines[5].text.find("!     10 B"), std::string::npos) << lines[5].text;
    // The escape and the stray byte as symbols, the hard link marked.
    EXPECT_NE(lines[6].text.find("H"), std::string::npos);
    EXPECT_NE(lines[6].text.find("odd\u241b[2J\uFFFD"), std::string::npos) << lines[6].text;
    // Both measures, as ncdu shows them; on a narrower line the labels
    // shorten before a number is cut.
    EXPECT_EQ(
        lines[23].text.rfind(" Total disk usage: 13.0 KiB  Apparent size: 2.01 KiB  Items: 9  "
                             "Order: size v",
                             0),
        0u)
        << '"' << lines[23].text << '"';
    for (std::size_t columns : {60u, 40u, 30u, 20u}) {
        b.Resize(columns, 24);
        const std::string status = b.Lines()[23].text;
        EXPECT_NE(status.find("13.0 KiB"), std::string::npos) << status;
        EXPECT_NE(status.find("2.01 KiB"), std::string::npos) << status;
    }
    b.Resize(80, 24);
    // g: percentage only, bar only, both.
    b.Press(BrowseKey::kCycleShare);
    EXPECT_EQ(b.Lines()[2].text.rfind("  1.03 KiB [ 50.9%] ", 0), 0u);
    b.Press(BrowseKey::kCycleShare);
    EXPECT_EQ(b.Lines()[2].text.rfind("  1.03 KiB [#####     ] ", 0), 0u);
    b.Press(BrowseKey::kCycleShare);
    EXPECT_EQ(b.Lines()[2].text.rfind("  1.03 KiB [ 50.9% #####     ] ", 0), 0u);
    // Narrower, the name keeps room: the bar gives way, then the item count,
    // then the percentage.
    const struct {
        std::size_t columns;
        const char* line;
    } narrow[] = {
        {60, "  1.03 KiB [ 50.9% #####     ]        3 /big "},
        {59, "  1.03 KiB [ 50.9%]        3 /big "},
        {40, "  1.03 KiB [ 50.9%] /big "},
        {30, "  1.03 KiB /big "},
    };
    for (const auto& n : narrow) {
        b.Resize(n.columns, 24);
        EXPECT_EQ(b.Lines()[2].text.rfind(n.line, 0), 0u) << n.columns << ": " << b.Lines()[2].text;
    }
}

// A directory with nothing in it is marked e, as ncdu marks it; one holding
// an empty directory is not empty.
TEST(BrowserMarks, AnEmptyDirectoryIsMarked) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    const SizeUnit unit = ChooseSizeUnit(UnitChoice::kBytes);
    DirectoryTree tree;
    FileStore files;
    tree.AddRoot("/e");
    files.Reset("/e");
    const auto found = [&](std::uint64_t parent, std::uint64_t slot, const char* name) {
        tree.AddChild(parent, slot, name);
        files.DirectoryFound(parent, slot, name);
    };
    found(1, 2, "full");
    files.AddFile(2, "f", 5, 4096);
    tree.FinishNode(2, 5, unit, false, false, 1);
    found(1, 3, "holder");
    found(3, 4, "void");
    tree.FinishNode(4, 0, unit, false, false, 0);
    tree.FinishNode(3, 0, unit, false, false, 0);
    tree.FinishNode(1, 5, unit, false, false, 1);
    cli::Browser b(tree, files, Measure::kLength);
    b.Resize(80, 24);
    const std::string text = [&] {
        std::string all;
        for (const cli::ScreenLine& l : b.Lines()) all += l.text + "\n";
        return all;
    }();
    EXPECT_NE(text.find("\n       5 B [100.0% ##########]        1 /full"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\n       0 B [  0.0%           ]        1 /holder"), std::string::npos)
        << text;
    b.Press(BrowseKey::kDown);
    b.Press(BrowseKey::kEnter);
    EXPECT_EQ(b.Lines()[3].text.rfind("e      0 B ", 0), 0u) << b.Lines()[3].text;  // after ..
}

TEST_F(BrowserFixture, DetailsFollowTheCursorAndHelpCloses) {
    // Times are shown in local time.
    setenv("TZ", "UTC0", 1);
    tzset();
    cli::Browser b(tree, files, Measure::kLength);
    b.Resize(80, 24);
    b.Press(BrowseKey::kDetails);
    ASSERT_TRUE(b.ShowingDetails());
    std::string text = AllText(b.Lines());
    EXPECT_NE(text.find("Path:            /r/big "), std::string::npos) << text;
    EXPECT_NE(text.find("Length of files: 1.03 KiB (1,050 bytes)"), std::string::npos);
    EXPECT_NE(text.find("Space on disk:   8.00 KiB (8,192 bytes)"), std::string::npos);
    EXPECT_NE(text.find("Directories:     1 below, 1 directly"), std::string::npos);
    EXPECT_NE(text.find("Newest file:     2025-10-09 08:53:20 +0000"), std::string::npos);
    b.Press(BrowseKey::kDown);
    EXPECT_NE(AllText(b.Lines()).find("Modified:        2023-11-14 22:13:20 +0000"),
              std::string::npos);
    b.Press(BrowseKey::kDown);
    EXPECT_NE(AllText(b.Lines()).find("Modified:        not known"), std::string::npos);
    b.Press(BrowseKey::kEnd);
    text = AllText(b.Lines());
    EXPECT_NE(text.find("Path:            /r/odd\u241b[2J\uFFFD"), std::string::npos) << text;
    EXPECT_NE(text.find("has several names"), std::string::npos);
    EXPECT_NE(text.find("Length:          1 B (1 byte)"), std::string::npos) << text;
    // A path longer than the line is shown whole, over several lines.
    b.Resize(25, 24);
    text = AllText(b.Lines());
    EXPECT_NE(text.find("Path:            /r/odd\u241b[\n                 2J\uFFFD"),
              std::string::npos)
        << text;
    b.Resize(80, 24);
    b.Press(BrowseKey::kUp);
    EXPECT_NE(AllText(b.Lines()).find("could not be read"), std::string::npos);
    b.Press(BrowseKey::kEscape);
    EXPECT_FALSE(b.ShowingDetails());
    EXPECT_EQ(Selected(b), "small");

    b.Press(BrowseKey::kHelp);
    EXPECT_NE(AllText(b.Lines()).find("order by size"), std::string::npos);
    for (const cli::ScreenLine& l : b.Lines()) EXPECT_LE(CharacterCount(l.text), 80u);
    // On a screen too short for it, it scrolls, and its last line says how;
    // its own last line is there at the end.
    b.Resize(40, 10);
    EXPECT_EQ(b.Lines()[0].text.rfind("Tolvane ~ ? for help", 0), 0u);
    EXPECT_NE(AllText(b.Lines()).find("-- Down: more"), std::string::npos);
    EXPECT_EQ(AllText(b.Lines()).find("Any key closes this help."), std::string::npos);
    const std::string first = b.Lines()[2].text;
    EXPECT_TRUE(b.Press(BrowseKey::kDown));
    EXPECT_TRUE(b.ShowingHelp());
    EXPECT_EQ(b.Lines()[2].text.rfind("  Up, Down, k, j", 0), 0u) << b.Lines()[2].text;
    EXPECT_TRUE(b.Press(BrowseKey::kEnd));
    EXPECT_NE(AllText(b.Lines()).find("Any key closes this help."), std::string::npos);
    EXPECT_NE(AllText(b.Lines()).find("-- Up: back"), std::string::npos);
    EXPECT_TRUE(b.Press(BrowseKey::kHome));
    EXPECT_EQ(b.Lines()[2].text, first);
    EXPECT_TRUE(b.Press(BrowseKey::kQuit));  // closes the help, does not quit
    EXPECT_FALSE(b.ShowingHelp());
    EXPECT_FALSE(b.Press(BrowseKey::kQuit));
}

TEST(BrowserProgress, ShowsTheCountsSoFar) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    const std::vector<cli::ScreenLine> lines =
        cli::ProgressLines({"/srv", 1234, 56789, 3 << 20, "/srv/a\nb"}, 80, 24);
    ASSERT_EQ(lines.size(), 24u);
    std::string text;
    for (const cli::ScreenLine& l : lines) text += l.text + "\n";
    EXPECT_NE(text.find("Directories   1,234 "), std::string::npos) << text;
    EXPECT_NE(text.find("Files         56,789 "), std::string::npos);
    EXPECT_NE(text.find("Size          3.00 MiB (3,145,728 bytes)"), std::string::npos);
    EXPECT_NE(text.find("Now in        /srv/a\u240ab "), std::string::npos);
}

TEST(TerminalText, ShowsEveryNameSafelyAndMeasuresIt) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    struct Case {
        std::string name;
        bool utf8;
        std::string shown;
        std::size_t cells;
    };
    const Case cases[] = {
        {"plain", true, "plain", 5},
        {"a\nb\x7f", true, "a\u240ab\u2421", 4},
        {"bad\xff", true, "bad\uFFFD", 4},
        {"\xc0\xaf", true, "\uFFFD\uFFFD", 2},            // an overlong "/"
        {"\xed\xa0\x80", true, "\uFFFD\uFFFD\uFFFD", 3},  // a surrogate
        {"\u65e5\u672c", true, "\u65e5\u672c", 4},        // wide
        {"e\u0301", true, "e\u0301", 1},                  // a combining accent
        {"\u202eevil", true, "<U+202E>evil", 12},         // would turn the line round
        {"\xc2\x9b"
         "c",
         true, "<U+009B>c", 9},  // a C1 control (CSI)
        {"caf\u00e9\n", false, "caf??", 5},
    };
    for (const Case& c : cases) {
        const cli::CellText got = cli::TerminalText(c.name, c.utf8);
        EXPECT_EQ(got.text, c.shown) << c.name;
        EXPECT_EQ(got.cells, c.cells) << c.name;
    }
}

TEST(TerminalText, CutsInTheMiddleWithoutSplittingACharacter) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    struct Case {
        std::string name;
        std::size_t cells;
        std::string shown;
    };
    const Case cases[] = {
        {"abcdefghij", 10, "abcdefghij"},
        {"abcdefghij", 7, "ab...ij"},
        {"abcdefghij", 8, "abc...ij"},
        {"\u65e5\u672c\u8a9e\u65e5\u672c\u8a9e", 7, "\u65e5...\u8a9e"},
        {"\u65e5\u672c\u8a9e\u65e5\u672c\u8a9e", 8, "\u65e5...\u8a9e"},  // no half character
        {"abcdef", 3, "abc"},  // too narrow for "...": the start
    };
    for (const Case& c : cases) {
        const cli::CellText got = cli::FitCells(c.name, c.cells, true);
        EXPECT_EQ(got.text, c.shown) << c.name << " in " << c.cells;
        EXPECT_LE(got.cells, c.cells);
        EXPECT_EQ(got.cells, cli::TerminalText(got.text, true).cells);
    }
}

}  // namespace
}  // namespace tolvane

namespace tolvane {
namespace {

// The marks as ncdu's users read them: '.' on every directory above one
// that could not be read, '@' only on an entry that is a link; a directory
// holding links says so in its details only. u lists what was not read.
TEST_F(BrowserFixture, MarksWhereSomethingBelowWasNotRead) {
    tree.MarkNode(3, node_marks::kUnreadable);  // big/inner
    tree.MarkNode(2, node_marks::kHoldsLinks);  // big
    cli::Browser b(tree, files, Measure::kLength);
    b.SetUnreadable({"cannot read directory '/r/big/inner': Permission denied"});
    b.Resize(80, 24);
    EXPECT_EQ(b.Lines()[2].text.rfind(". 1.03 KiB", 0), 0u) << b.Lines()[2].text;
    EXPECT_EQ(AllText(b.Lines()).find('@'), std::string::npos) << AllText(b.Lines());
    b.Press(BrowseKey::kDetails);
    const std::string details = AllText(b.Lines());
    EXPECT_NE(details.find("something below could not be read"), std::string::npos) << details;
    EXPECT_NE(details.find("holds links"), std::string::npos) << details;
    b.Press(BrowseKey::kEscape);
    b.Press(BrowseKey::kEnter);
    EXPECT_EQ(b.Lines()[4].text.rfind("!     50 B", 0), 0u) << b.Lines()[4].text;  // after ..
    b.Press(BrowseKey::kUnreadList);
    EXPECT_TRUE(b.ShowingUnreadList());
    EXPECT_NE(AllText(b.Lines()).find("  cannot read directory '/r/big/inner': Permission denied"),
              std::string::npos);
    b.Press(BrowseKey::kOther);
    EXPECT_FALSE(b.ShowingUnreadList());
}

// / filters the list as the name is typed (any case of A to Z), n goes to
// the next match, a new order keeps the search, Esc gives every entry back.
TEST_F(BrowserFixture, SearchKeepsTheEntriesWhoseNameHoldsTheText) {
    cli::Browser b(tree, files, Measure::kLength);
    b.Resize(80, 24);
    const auto type = [&](std::string_view text) {
        for (char c : text) b.Press(BrowseKey::kOther, static_cast<unsigned char>(c));
    };
    b.Press(BrowseKey::kSearch);
    EXPECT_TRUE(b.TypingSearch());
    type("I");
    EXPECT_EQ(Names(b), "big file1");
    EXPECT_NE(b.Lines()[23].text.find("/I_  2 of 5"), std::string::npos) << b.Lines()[23].text;
    type("x");
    EXPECT_EQ(Names(b), "");
    EXPECT_NE(AllText(b.Lines()).find("(no name holds the text)"), std::string::npos);
    b.Press(BrowseKey::kLeave, 127);  // Backspace
    // Keys that mean something else are text while typing.
    type("l");
    EXPECT_EQ(Names(b), "file1");
    b.Press(BrowseKey::kLeave, 127);
    b.Press(BrowseKey::kEnter, '\r');
    EXPECT_FALSE(b.TypingSearch());
    EXPECT_EQ(b.Search(), "I");
    EXPECT_EQ(Selected(b), "file1");      // the cursor stays on its entry while it matches
    b.Press(BrowseKey::kOrderName, 'n');  // next match, round to the first; not an order
    EXPECT_EQ(Selected(b), "big");
    EXPECT_EQ(b.Order(), cli::BrowseOrder::kSize);
    b.Press(BrowseKey::kOrderName, 'n');
    EXPECT_EQ(Selected(b), "file1");
    b.Press(BrowseKey::kOrderSize, 's');
    EXPECT_EQ(Names(b), "file1 big");
    b.Press(BrowseKey::kEscape);
    EXPECT_EQ(b.Search(), "");
    EXPECT_EQ(Names(b), odd + " small file1 Zeta big");
    EXPECT_EQ(Selected(b), "file1");
    // Entering a directory from a search ends it.
    b.Press(BrowseKey::kSearch);
    type("big");
    b.Press(BrowseKey::kEnter, '\r');
    b.Press(BrowseKey::kEnter, '\r');
    EXPECT_EQ(Names(b), "inner a.bin");
    b.Press(BrowseKey::kLeave);
    EXPECT_EQ(Names(b), odd + " small file1 Zeta big");
}

// t puts directories first in any order, m shows the times, an unknown key
// says where the keys are.
TEST_F(BrowserFixture, DirectoriesFirstTimesAndUnknownKeys) {
    setenv("TZ", "UTC0", 1);
    tzset();
    cli::Browser b(tree, files, Measure::kLength);
    b.Resize(100, 24);
    b.Press(BrowseKey::kOrderName);
    EXPECT_EQ(Names(b), "big file1 " + odd + " small Zeta");
    b.Press(BrowseKey::kDirectoriesFirst);
    EXPECT_EQ(Names(b), "big small file1 " + odd + " Zeta");
    b.Press(BrowseKey::kOrderSize);
    EXPECT_EQ(Names(b), "big small file1 Zeta " + odd);
    b.Press(BrowseKey::kDirectoriesFirst);
    EXPECT_EQ(Names(b), "big file1 Zeta small " + odd);
    b.Press(BrowseKey::kTimeColumn);
    EXPECT_NE(b.Lines()[2].text.find("2025-10-09 08:53 /big"), std::string::npos)
        << b.Lines()[2].text;
    EXPECT_NE(b.Lines()[4].text.find("               - Zeta"), std::string::npos)
        << b.Lines()[4].text;
    b.Press(BrowseKey::kOther);
    EXPECT_NE(b.Lines()[23].text.find("? lists the keys"), std::string::npos);
    b.Press(BrowseKey::kResize);
    EXPECT_EQ(b.Lines()[23].text.find("? lists the keys"), std::string::npos);
}

// The details on a narrow screen: a number loses its label, never a digit;
// a very long name is shortened in its middle so the lines after it stay.
TEST_F(BrowserFixture, DetailsKeepNumbersWholeAndLongNamesShort) {
    const std::string longName = "start" + std::string(4000, 'x') + "end.txt";
    FileStore many;
    DirectoryTree one;
    one.AddRoot("/r");
    many.Reset("/r");
    many.AddFile(1, longName, 2552045726, 2552045726);
    one.FinishNode(1, 2552045726, ChooseSizeUnit(UnitChoice::kBytes), false, false, 1);
    cli::Browser b(one, many, Measure::kLength);
    b.Resize(40, 20);
    b.Press(BrowseKey::kDetails);
    const std::string text = AllText(b.Lines());
    EXPECT_NE(text.find("\n2.38 GiB (2,552,045,726 bytes)"), std::string::npos) << text;
    EXPECT_NE(text.find("Type:            file"), std::string::npos) << text;
    EXPECT_NE(text.find("State:           read"), std::string::npos) << text;
    EXPECT_NE(text.find("end.txt"), std::string::npos) << text;
}

// Every directory but the root starts with "..": Enter on it goes up; it
// stays first in any order and is no match of a search.
TEST_F(BrowserFixture, TheUpRowGoesUpAndStaysFirst) {
    cli::Browser b(tree, files, Measure::kLength);
    b.Resize(80, 24);
    for (std::size_t i = 0; i < b.RowCount(); ++i)
        EXPECT_NE(b.Row(i).kind, cli::RowKind::kUp) << "the root has nothing above";
    b.Press(BrowseKey::kEnter);  // big
    ASSERT_EQ(b.RowCount(), 3u);
    EXPECT_EQ(b.Row(0).kind, cli::RowKind::kUp);
    EXPECT_EQ(b.Name(b.Row(0)), "..");
    EXPECT_EQ(Selected(b), "a.bin");  // the cursor starts on the first entry
    const std::string up = b.Lines()[2].text;
    EXPECT_EQ(up.find_first_not_of(' '), up.find("/.."));  // no numbers, no mark
    for (BrowseKey order : {BrowseKey::kOrderName, BrowseKey::kOrderName, BrowseKey::kOrderSize,
                            BrowseKey::kOrderSize, BrowseKey::kOrderModified,
                            BrowseKey::kOrderItems, BrowseKey::kDirectoriesFirst}) {
        b.Press(order);
        EXPECT_EQ(b.Row(0).kind, cli::RowKind::kUp) << static_cast<int>(order);
    }
    b.Press(BrowseKey::kSearch);
    b.Press(BrowseKey::kOther, '.');
    EXPECT_EQ(Names(b), "a.bin");
    EXPECT_EQ(b.RowCount(), 1u);
    EXPECT_NE(b.Lines()[23].text.find("1 of 2"), std::string::npos) << b.Lines()[23].text;
    b.Press(BrowseKey::kEscape);
    EXPECT_EQ(b.Row(0).kind, cli::RowKind::kUp);
    b.Press(BrowseKey::kHome);
    EXPECT_EQ(b.Cursor(), 0u);
    b.Press(BrowseKey::kDetails);  // nothing to tell about ".."
    EXPECT_FALSE(b.ShowingDetails());
    b.Press(BrowseKey::kEnter);
    EXPECT_EQ(b.Current(), tree.Root());
    EXPECT_EQ(Selected(b), "big");
}

// c counts a file of several names once, or under every name, from the
// stores: from a walk that counted every name and noted the later ones, from
// one that counted once, and not at all from a scan that noted nothing.
TEST(BrowserLinks, CCountsHardLinksOnceOrEveryNameFromTheStores) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    const SizeUnit unit = ChooseSizeUnit(UnitChoice::kBytes);
    struct Case {
        bool walkOnce, noted;
        const char* before;  // the root's length, then b's, before c
        const char* after;   // after c
        const char* note;
    };
    const Case cases[] = {
        {false, true, "300 B|200 B", "100 B|0 B", "hard links counted once"},
        {true, true, "100 B|0 B", "300 B|200 B", "every name of a file counted"},
        {false, false, "300 B|200 B", "300 B|200 B", "does not say which names are one file"},
    };
    for (const Case& c : cases) {
        // /l: a/one (100 bytes, 2 names), b/two (the same file), b/three
        // (a third name of it).
        DirectoryTree tree;
        FileStore files;
        tree.AddRoot("/l");
        files.Reset("/l");
        const std::uint8_t later = !c.noted     ? 0
                                   : c.walkOnce ? file_marks::kCountedBefore
                                                : file_marks::kNamedBefore;
        for (std::uint64_t slot : {2u, 3u}) {
            tree.AddChild(1, slot, slot == 2 ? "a" : "b");
            files.DirectoryFound(1, slot, slot == 2 ? "a" : "b");
        }
        files.AddFile(2, "one", 100, 100, file_marks::kHardLinked);
        files.AddFile(3, "two", 100, 100, file_marks::kHardLinked);
        files.AddFile(3, "three", 100, 100, file_marks::kHardLinked);
        if (later != 0) {
            // As the walk marks them: after the directory's files are added.
            c.walkOnce ? files.MarkCountedBefore(3, 0) : files.MarkNamedBefore(3, 0);
            c.walkOnce ? files.MarkCountedBefore(3, 1) : files.MarkNamedBefore(3, 1);
        }
        const std::uint64_t b = c.walkOnce ? 0 : 200;
        tree.FinishNode(2, 100, unit, false, false, 1);
        tree.FinishNode(3, b, unit, false, false, c.walkOnce ? 0 : 2);
        tree.FinishNode(1, 100 + b, unit, false, false, c.walkOnce ? 1 : 3);
        cli::Browser browser(tree, files, Measure::kLength);
        browser.SetLinkCounting(c.walkOnce, c.noted);
        browser.Resize(80, 24);
        const auto shown = [&] {
            const auto root = browser.Current();
            return FormatBinarySize(browser.DirectoryBytes(root)) + "|" +
                   FormatBinarySize(browser.DirectoryBytes(tree.Child(root, 1)));
        };
        EXPECT_EQ(shown(), c.before) << c.note;
        browser.Press(BrowseKey::kCountLinks);
        EXPECT_EQ(shown(), c.after) << c.note;
        // b holds names counted elsewhere: not empty, whatever its count.
        for (const cli::ScreenLine& l : browser.Lines()) {
            if (l.text.find(" /b ") != std::string::npos) EXPECT_EQ(l.text[0], ' ') << l.text;
        }
        EXPECT_NE(browser.Lines()[23].text.find(c.note), std::string::npos)
            << browser.Lines()[23].text;
        // The rows follow: the largest first.
        EXPECT_EQ(browser.Name(browser.Row(0)), c.walkOnce == c.noted ? "b" : "a") << c.note;
        browser.Press(BrowseKey::kCountLinks);
        EXPECT_EQ(shown(), c.before) << c.note;
        browser.Press(BrowseKey::kCountLinks);
        browser.Open({"b"});  // its totals as c counts them
        const std::string status = browser.Lines()[23].text;
        EXPECT_NE(status.find("Apparent size: " +
                              std::string(c.after).substr(std::string(c.after).find('|') + 1)),
                  std::string::npos)
            << status;
    }
}

// e shows the names the exclusions left out, marked <, without numbers, in
// the directory they were listed in; again hides them.
TEST_F(BrowserFixture, EShowsWhatTheExclusionsLeftOut) {
    cli::ExcludedNames excluded;
    excluded.Add(tree.Root(), "cache", true);
    excluded.Add(tree.Root(), "skip.log", false);
    excluded.Add(DirectoryTree::FromSlot(2), "tmp", true);
    cli::Browser b(tree, files, Measure::kLength);
    b.SetExcluded(&excluded);
    b.Resize(80, 24);
    b.Press(BrowseKey::kDown);  // file1
    b.Press(BrowseKey::kShowExcluded);
    EXPECT_TRUE(b.ShowingExcluded());
    EXPECT_EQ(Selected(b), "file1");
    EXPECT_EQ(Names(b), "big file1 Zeta small " + odd + " cache skip.log");
    const std::vector<cli::ScreenLine> lines = b.Lines();
    // Marked, no numbers, a directory with its separator.
    EXPECT_EQ(lines[7].text.rfind("<", 0), 0u) << lines[7].text;
    EXPECT_EQ(lines[7].text.find_first_not_of(' ', 1), lines[7].text.find("/cache "));
    EXPECT_EQ(lines[8].text.rfind("<", 0), 0u) << lines[8].text;
    EXPECT_EQ(lines[8].text.find_first_not_of(' ', 1), lines[8].text.find("skip.log "));
    EXPECT_NE(lines[23].text.find("marked <"), std::string::npos);
    b.Press(BrowseKey::kEnd);
    b.Press(BrowseKey::kDetails);
    EXPECT_NE(AllText(b.Lines()).find("left out by the exclusions"), std::string::npos);
    b.Press(BrowseKey::kEscape);
    b.Press(BrowseKey::kHome);
    b.Press(BrowseKey::kEnter);  // big: its own
    EXPECT_EQ(Names(b), "a.bin inner tmp");
    b.Press(BrowseKey::kShowExcluded);
    EXPECT_EQ(Names(b), "a.bin inner");
    b.Press(BrowseKey::kLeave);
    EXPECT_EQ(Names(b), "big file1 Zeta small " + odd);
    EXPECT_EQ(Selected(b), "big");
}

// n on a large directory: the radix sort over the keys' prefixes orders
// as NaturalLess does, for names sharing long beginnings, differing in case
// only, in digit runs past sixteen bytes, or alike in all sixteen.
TEST(NameKeySort, OrdersAsNaturalLessBeyondASmallRange) {
    std::vector<std::string> names;
    std::uint64_t seed = 99;
    const auto next = [&seed](std::uint64_t range) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return (seed >> 33) % range;
    };
    const char* beginnings[] = {"IMG_", "img_", "a", "backup-2026-12-", "same-sixteen-byt", ""};
    for (int i = 0; i < 20000; ++i) {
        std::string name = beginnings[next(std::size(beginnings))];
        name += std::to_string(next(i % 3 == 0 ? 100 : 100000000));
        name += next(2) ? "_" : "-";
        name += std::to_string(next(1000));
        name += next(2) ? ".jpg" : ".JPG";
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());  // one directory
    std::vector<cli::NameKeyed> keyed;
    for (std::uint32_t i = 0; i < names.size(); ++i) {
        const NaturalPrefix p = NaturalKeyPrefix(names[i]);
        keyed.push_back({p.high, p.low, i});
    }
    cli::SortNameKeys(
        keyed, [&](std::uint32_t a, std::uint32_t b) { return NaturalLess(names[a], names[b]); });
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end(), NaturalLess);
    ASSERT_EQ(keyed.size(), sorted.size());
    for (std::size_t i = 0; i < keyed.size(); ++i) ASSERT_EQ(names[keyed[i].at], sorted[i]) << i;
}

// After D's search: = on what has a copy elsewhere, and the list of the
// groups with a member below the directory shown; before it (a scan read
// back), D says why there is none.
TEST_F(BrowserFixture, DListsTheCopiesBelowAndMarksThem) {
    cli::Browser b(tree, files, Measure::kLength);
    b.Resize(80, 40);
    b.Press(BrowseKey::kDuplicates);
    EXPECT_FALSE(b.ShowingDuplicates());
    EXPECT_NE(b.Lines()[39].text.find("no content to compare"), std::string::npos);
    DuplicateResult found;  // file1 and Zeta: 500 bytes each
    found.groups.push_back({500, {0, 1}, {0, 0}});
    found.covered = {false};
    found.duplicatedBytes.assign(tree.Size(), 0);
    found.duplicatedBytes[tree.Root()] = 500;
    b.SetDuplicates(&found);
    b.Press(BrowseKey::kOther);
    std::string text = AllText(b.Lines());
    EXPECT_NE(text.find("=    500 B [ 24.3% ##        ]          file1"), std::string::npos)
        << text;
    EXPECT_NE(text.find("=    500 B [ 24.3% ##        ]          Zeta"), std::string::npos) << text;
    EXPECT_NE(text.find("  1.03 KiB"), std::string::npos) << "big has no copy: no mark";
    b.Press(BrowseKey::kDuplicates);
    ASSERT_TRUE(b.ShowingDuplicates());
    text = AllText(b.Lines());
    EXPECT_NE(text.find("Stored twice below /r "), std::string::npos) << text;
    EXPECT_NE(text.find("500 B (500 bytes) are copies of files elsewhere"), std::string::npos);
    EXPECT_NE(text.find("  2 copies of 500 B, 500 B reclaimable"), std::string::npos) << text;
    EXPECT_NE(text.find("\n    /r/file1 "), std::string::npos) << text;
    EXPECT_NE(text.find("\n    /r/Zeta "), std::string::npos) << text;
    b.Press(BrowseKey::kOther);
    EXPECT_FALSE(b.ShowingDuplicates());
    b.Press(BrowseKey::kHome);
    b.Press(BrowseKey::kEnter);  // big: nothing of the group below it
    b.Press(BrowseKey::kDuplicates);
    EXPECT_NE(AllText(b.Lines()).find("nothing below is stored twice"), std::string::npos);
}

// H: each directory's change since a remembered run, in its own column
// ("new" for one the run did not have); R: the runs to pick another from,
// moves moving the mark and Enter picking it.
TEST_F(BrowserFixture, HShowsTheChangeAndRPicksAnotherRun) {
    cli::Browser b(tree, files, Measure::kLength);
    b.Resize(80, 24);
    b.Press(BrowseKey::kChange);  // nothing to compare with: no column
    EXPECT_FALSE(b.ShowingChange());
    const TreeComparison change(
        tree,
        DataFile::Parse("\"/r/big/inner\",50\r\n\"/r/big\",2074\r\n\"/r\",3000\r\n", "run.csv"));
    b.SetChange(&change, "2026-12-01T03:00:12");
    b.Press(BrowseKey::kChange);
    ASSERT_TRUE(b.ShowingChange());
    EXPECT_NE(b.Lines()[23].text.find("Change since 2026-12-01T03:00:12"), std::string::npos);
    const struct {
        std::size_t line;
        const char* shown;
    } rows[] = {
        {2, "3  -1.00 KiB /big "},  // 1,050 now, 2,074 then
        {5, "1        new /small "},
        {3, "         file1 "},  // files: no column
    };
    for (const auto& r : rows)
        EXPECT_NE(b.Lines()[r.line].text.find(r.shown), std::string::npos)
            << b.Lines()[r.line].text;
    b.Press(BrowseKey::kEnter);  // big
    EXPECT_NE(b.Lines()[4].text.find("        0 /inner "), std::string::npos) << b.Lines()[4].text;
    b.Press(BrowseKey::kChange);
    EXPECT_FALSE(b.ShowingChange());

    b.Press(BrowseKey::kPickRun);  // no runs known
    EXPECT_FALSE(b.ShowingRuns());
    b.SetRuns({"2026-12-01T03:00:12  2.93 KiB", "2026-11-01T03:00:09  1.00 KiB"});
    b.Press(BrowseKey::kPickRun);
    ASSERT_TRUE(b.ShowingRuns());
    EXPECT_NE(AllText(b.Lines()).find("\n> 2026-12-01T03:00:12  2.93 KiB"), std::string::npos);
    b.Press(BrowseKey::kDown);
    b.Press(BrowseKey::kDown);  // stays on the last
    EXPECT_NE(AllText(b.Lines()).find("\n> 2026-11-01T03:00:09"), std::string::npos);
    EXPECT_EQ(b.TakePickedRun(), -1);
    b.Press(BrowseKey::kEnter);
    EXPECT_FALSE(b.ShowingRuns());
    EXPECT_EQ(b.TakePickedRun(), 1);
    EXPECT_EQ(b.TakePickedRun(), -1);  // once
    b.Press(BrowseKey::kPickRun);
    b.Press(BrowseKey::kOther);  // closes without picking
    EXPECT_FALSE(b.ShowingRuns());
    EXPECT_EQ(b.TakePickedRun(), -1);
}

}  // namespace
}  // namespace tolvane
