#include "listing/contents_listing.h"

#include <gtest/gtest.h>

#include "fixture_tree.h"

namespace tolvane {
namespace {

using testing::FixtureTree;

std::string List(const std::string& dir, bool sort) {
    auto source = MakeSystemListingSource();
    return ContentsText(*source, dir, sort);
}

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

TEST(ContentsListing, EmptyAndUnreadableDirectoriesShowZeroTotals) {
    FixtureTree t;
    for (const std::string& dir : {t.Dir("empty"), t.Path("gone")}) {
        EXPECT_EQ(List(dir, true), "Contents of\r\n" + dir +
                                       "\r\n\r\n\r\n"
                                       "            0 Total Bytes\r\n"
                                       "            0 Files");
    }
}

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
    const int files = 3000;  // 3,000 rows of 25 characters: 75,000 characters
    for (int i = 0; i < files; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%05d.dat", i);
        t.File(name, 0);
    }
    std::string text = List(t.Root(), true);
    const std::string tail = "\r\nToo many files...\r\n            0 Total Bytes\r\n        3,000 Files";
    ASSERT_GT(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(text.size(), 32000 + tail.size());
}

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
    ShowContents(host, t.Root());
    EXPECT_LT(host.text.find("small"), host.text.find("large"));
    host.sort = true;
    ShowContents(host, t.Root());
    EXPECT_LT(host.text.find("large"), host.text.find("small"));
    EXPECT_EQ(host.pointer, (std::vector<bool>{true, false, true, false}));
}

}  // namespace
}  // namespace tolvane
