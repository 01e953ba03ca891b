/*
 * Tests the text listing of one directory's contents: subdirectories come first and files follow
 * largest first when sorting is on, while unsorted rows come out in the reverse of the order read.
 * Every row is right-aligned in a 13-character column and ends in CRLF, and the totals count files
 * and directories together. Long listings are cut at 32,000 characters, counted as characters
 * rather than bytes, before the totals are appended. ShowContents is checked through a recording
 * host, which sees the sort option read, the pane text replaced, and the busy pointer set on and
 * then off around each listing.
 */
#include "listing/contents_listing.h"

#include <gtest/gtest.h>

#include "fixture_tree.h"
#include "format/text_columns.h"

namespace tolvane {
namespace {

using testing::FixtureTree;

// Makes a fresh system source for each call and lists with the default separators and no host.
std::string List(const std::string& dir, bool sort) {
    auto source = MakeSystemListingSource();
    return ContentsText(*source, dir, sort);
}

// The total is 1,234 + 56 = 1,290 bytes, yet "3 Files" counts the directory too, and "<DIR>" takes
// the number's column.
TEST(ContentsListing, SubdirectoriesFirstThenFilesLargestFirst) {
    FixtureTree t;
    t.Dir("old");
    t.File("a.txt", 1234);
    t.File("b.bin", 56);
    const std::string expected = "Contents of\r\n" + t.Root() +
                                 "\r\n\r\n"
                                 "        <DIR> old\r\n"
                                 "        1,234 a.txt\r\n"
                                 "           56 b.bin\r\n"
                                 "\r\n"
                                 "        1,290 Total Bytes\r\n"
                                 "            3 Files";
    EXPECT_EQ(List(t.Root(), true), expected);
}

// Entries are created as a, b, c, and the test takes that as the read order, so unsorted output
// runs c, b, a.
TEST(ContentsListing, UnsortedIsTheReverseOfTheReadOrder) {
    FixtureTree t;
    t.File("a", 1);
    t.File("b", 2);
    t.Dir("c");
    EXPECT_EQ(List(t.Root(), false), "Contents of\r\n" + t.Root() +
                                         "\r\n\r\n"
                                         "        <DIR> c\r\n"
                                         "            2 b\r\n"
                                         "            1 a\r\n"
                                         "\r\n"
                                         "            3 Total Bytes\r\n"
                                         "            3 Files");
}

// "gone" is never created, so an unreadable path must give the same zero-total text as an empty
// directory rather than an error.
TEST(ContentsListing, EmptyAndUnreadableDirectoriesShowZeroTotals) {
    FixtureTree t;
    for (const std::string& dir : {t.Dir("empty"), t.Path("gone")}) {
        EXPECT_EQ(List(dir, true), "Contents of\r\n" + dir +
                                       "\r\n\r\n\r\n"
                                       "            0 Total Bytes\r\n"
                                       "            0 Files");
    }
}

// Sparse files give a 10 TiB length without taking the space: 10 << 40 = 10,995,116,277,760, and
// adding 2,147,483,647 gives 10,997,263,761,407, past 32 bits. Values wider than 13 characters
// start at the line's beginning and are not cut.
TEST(ContentsListing, WideValuesAreShownWholeAndTotalsAre64Bit) {
    FixtureTree t;
    t.SparseFile("max32", 2147483647);
    t.SparseFile("big", std::uint64_t{10} << 40);  // 10 TiB, sparse
    std::string text = List(t.Root(), true);
    EXPECT_NE(text.find("\r\n10,995,116,277,760 big\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n2,147,483,647 max32\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n10,997,263,761,407 Total Bytes\r\n"), std::string::npos);
}

TEST(ContentsListing, LongListingsAreCutAt32000CharactersThenTotalled) {
    FixtureTree t;
    // Each row is 13 columns, a space, a 9-character name and CRLF.
    const int files = 3000;  // 3,000 rows of 25 characters: 75,000 characters
    for (int i = 0; i < files; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%05d.dat", i);
        t.File(name, 0);
    }
    std::string text = List(t.Root(), true);
    const std::string tail =
        "\r\nToo many files...\r\n            0 Total Bytes\r\n        3,000 Files";
    ASSERT_GT(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // Every character here is one byte, so the kept text is exactly 32,000 bytes, and the totals
    // after the cut still cover all 3,000 files.
    EXPECT_EQ(text.size(), 32000 + tail.size());
}

// Separators of more than one byte (fr_FR's U+202F, ru_RU's U+00A0) take
// one column each, as do the characters of a name in another script.
TEST(ContentsListing, ColumnsCountCharactersWithMultiByteSeparators) {
    FixtureTree t;
    // With a 3-byte separator, "2 147 483 647" is 13 characters and fills the column exactly,
    // while "1 234" gets 8 spaces; the total is 2,147,483,647 + 1,234 = 2,147,484,881.
    t.Dir("\xc3\xa9t\xc3\xa9");                        // "été"
    t.File("\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb", 1234);  // "файл"
    t.SparseFile("max32", 2147483647);
    for (const char* sep : {"\xe2\x80\xaf", "\xc2\xa0"}) {
        SCOPED_TRACE(sep);
        const std::string s = sep;
        auto source = MakeSystemListingSource();
        // The fourth argument is a separator pair whose first member goes between thousands
        // groups.
        const std::string text = ContentsText(*source, t.Root(), true, {s, ","});
        const std::string expected = "Contents of\r\n" + t.Root() +
                                     "\r\n\r\n"
                                     "        <DIR> \xc3\xa9t\xc3\xa9\r\n"
                                     "2" +
                                     s + "147" + s + "483" + s +
                                     "647 max32\r\n"
                                     "        1" +
                                     s +
                                     "234 \xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb\r\n"
                                     "\r\n"
                                     "2" +
                                     s + "147" + s + "484" + s +
                                     "881 Total Bytes\r\n"
                                     "            3 Files";
        EXPECT_EQ(text, expected);
    }
}

TEST(ContentsListing, TheCutCountsCharactersAndNeverSplitsOne) {
    FixtureTree t;
    // Names of twenty 3-byte characters (U+20AC) and a number: 41 characters
    // and 81 bytes a line, so the cut lands inside the run of U+20AC on most
    // lines.
    std::string euros;
    for (int i = 0; i < 20; ++i) euros += "\xe2\x82\xac";
    const int files = 1500;
    for (int i = 0; i < files; ++i) {
        char number[8];
        std::snprintf(number, sizeof number, "%05d", i);
        t.File(euros + number, 0);
    }
    for (const char* sep : {",", "\xe2\x80\xaf"}) {
        SCOPED_TRACE(sep);
        auto source = MakeSystemListingSource();
        const std::string text = ContentsText(*source, t.Root(), true, {sep, "."});
        const std::string tail =
            std::string("\r\nToo many files...\r\n            0 Total Bytes\r\n") + "        1" +
            sep + "500 Files";
        ASSERT_GT(text.size(), tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
        const std::string kept = text.substr(0, text.size() - tail.size());
        // Counted as characters, the kept part of the listing is exactly 32,000.
        EXPECT_EQ(CharacterCount(kept), 32000u);
        // The last, cut line is a line's beginning and ends on a character.
        const std::string last = kept.substr(kept.rfind("\r\n") + 2);
        const std::string line = "            0 " + euros;
        ASSERT_LT(last.size(), line.size() + 5);
        EXPECT_EQ(last.substr(0, std::min(last.size(), line.size())),
                  line.substr(0, std::min(last.size(), line.size())));
        // After the 14-character number column, a length that is a multiple of 3 bytes means the
        // cut ended between two 3-byte characters and left none split.
        if (last.size() > 14 && last.size() < line.size()) {
            EXPECT_EQ((last.size() - 14) % 3, 0u);
        }
    }
}

TEST(TextColumns, CountsAndCutsByCharacters) {
    struct Case {
        std::string text;
        std::size_t characters;
        std::size_t bytesOfFirstTwo;
    };
    // Each byte that starts no valid character, whether stray, overlong, surrogate or from a cut
    // sequence, counts as one character, so "\xe2\x82" counts as 2.
    const Case cases[] = {
        {"", 0, 0},
        {"abc", 3, 2},
        {"\xe2\x80\xaf"
         "1",
         2, 4},                              // U+202F then a digit
        {"\xc2\xa0\xc2\xa0\xc2\xa0", 3, 4},  // U+00A0 three times
        {"\xf0\x9f\x93\x81x", 2, 5},         // a 4-byte character
        {"\xe2\x82", 2, 2},                  // a cut character: two bytes
        {"\xff\xfe"
         "a",
         3, 2},  // bytes that start nothing
        {"\xc0\xaf"
         "a",
         3, 2},                  // an overlong form
        {"\xed\xa0\x80", 3, 2},  // a surrogate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CharacterCount(c.text), c.characters);
        EXPECT_EQ(BytesOfCharacters(c.text, 2), c.bytesOfFirstTwo);
    }
    std::string out;
    // "1 234" is 5 characters but 7 bytes, so padding to 13 adds 8 spaces, not 6.
    AppendRightAligned(out,
                       "1\xe2\x80\xaf"
                       "234",
                       13);
    EXPECT_EQ(out,
              "        1\xe2\x80\xaf"
              "234");
}

// Keeps every busy-pointer call in order and only the last text set.
class RecordingHost : public ContentsHost {
  public:
    bool SortFileList() override { return sort; }
    void SetBusyPointer(bool busy) override { pointer.push_back(busy); }
    void SetContentsText(std::string t) override { text = std::move(t); }
    bool sort = true;
    std::vector<bool> pointer;
    std::string text;
};

TEST(ShowContents, ReadsTheOptionAndReplacesThePane) {
    FixtureTree t;
    t.File("small", 1);
    t.File("large", 2);
    RecordingHost host;
    host.sort = false;
    // With sorting off, "small" (created first) comes before "large"; with sorting on, the larger
    // file leads. Each call adds one on/off pair.
    ShowContents(host, t.Root());
    EXPECT_LT(host.text.find("small"), host.text.find("large"));
    host.sort = true;
    ShowContents(host, t.Root());
    EXPECT_LT(host.text.find("large"), host.text.find("small"));
    EXPECT_EQ(host.pointer, (std::vector<bool>{true, false, true, false}));
}

// The pointer shows the wait while the directory is read, not only while
// its rows are sorted.
TEST(ShowContents, PointerIsBusyWhileTheDirectoryIsRead) {
    // Wraps the system source and, at each Open, notes whether the most recent pointer call set it
    // busy.
    class WatchingSource : public ListingSource {
      public:
        explicit WatchingSource(const std::vector<bool>& pointer) : pointer_(pointer) {}
        bool busyWhileRead = false;

      private:
        ListingLease Open(const std::string& path, const ListingLease* parent,
                          std::string_view name) override {
            busyWhileRead = !pointer_.empty() && pointer_.back();
            return inner_->Read(path, parent, name);
        }
        // Returns true without handing anything back to the inner source.
        bool TakeBack(ListedDirectory&) noexcept override { return true; }

        const std::vector<bool>& pointer_;
        std::unique_ptr<ListingSource> inner_ = MakeSystemListingSource();
    };
    FixtureTree t;
    t.File("a", 1);
    RecordingHost host;
    WatchingSource source(host.pointer);
    // Given the host, ContentsText sets the pointer itself, once on and once off, around both the
    // read and the sort.
    const std::string text = ContentsText(source, t.Root(), true, {}, &host);
    EXPECT_TRUE(source.busyWhileRead);
    EXPECT_EQ(host.pointer, (std::vector<bool>{true, false}));
    EXPECT_NE(text.find(" a\r\n"), std::string::npos);
}

}  // namespace
}  // namespace tolvane
