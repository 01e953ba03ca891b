// Data files read back on Windows: the byte-order mark the writer puts first,
// UTF-8 names (of the file and inside it), backslash paths.
#include <gtest/gtest.h>

#include <string>

#include "compare/change_report.h"
#include "compare/data_file.h"
#include "compare/tree_comparison.h"
#include "model/directory_tree.h"
#include "outputs/csv_data_file.h"
#include "windows_fixture.h"
#include "windows_test_support.h"

namespace tolvane {
namespace {

using testing::WindowsFixture;

TEST(WindowsDataFile, WrittenFileWithByteOrderMarkReadsBack) {
    WindowsFixture fx;
    const std::string path = fx.Chain("deep", 20, "a-long-directory-name") + "\\donn\u00e9es.csv";
    ASSERT_GT(path.size(), 400u);
    {
        CsvDataFile csv;
        csv.Open(path);
        csv.WriteRecord("C:\\Donn\u00e9es\\\u65e5\u672c", Ratio{1536, 1024});
        csv.WriteRecord("C:\\Donn\u00e9es\\a, \"b\"", Ratio{0, 1});
        csv.WriteRecord("C:\\Donn\u00e9es", Ratio{4096, 1024});
        csv.Close();
    }
    ASSERT_EQ(testing::ReadBytes(path).substr(0, 3), "\xEF\xBB\xBF");
    const DataFile data = DataFile::Read(path);
    ASSERT_EQ(data.Size(), 3u);
    EXPECT_EQ(data.Path(0), "C:\\Donn\u00e9es\\\u65e5\u672c");
    EXPECT_EQ(data.Value(0), 2u);
    EXPECT_EQ(data.Path(1), "C:\\Donn\u00e9es\\a, \"b\"");
    EXPECT_EQ(data.Value(1), 0u);
    EXPECT_EQ(data.Path(data.Largest()), "C:\\Donn\u00e9es");
    const ChangeReport same = CompareDataFiles(data, data, 20);
    EXPECT_EQ(same.changedCount + same.addedCount + same.goneCount, 0u);
}

// Gone directories are found below their parent by the backslash, and the
// drive's root "C:" is the parent of "C:\x".
TEST(WindowsDataFile, GoneBelowParentsWithBackslashes) {
    DirectoryTree tree;
    const SizeUnit bytes = ChooseSizeUnit(UnitChoice::kBytes);
    tree.AddRoot("C:");
    tree.AddChild(1, 2, "kept");
    tree.FinishNode(2, 10, bytes, true, false);
    tree.FinishNode(1, 10, bytes, true, false);
    const DataFile then = DataFile::Parse(
        "\"C:\\kept\\old\",4\r\n\"C:\\kept\",14\r\n\"C:\\gone\",6\r\n\"C:\",20\r\n", "old.csv");
    const TreeComparison cmp(tree, then);
    EXPECT_EQ(cmp.ChangeText(0), "-10");
    EXPECT_EQ(cmp.GoneSection(0),
              "Gone since the data file, in bytes:\n            6 \u2068gone\u2069");
    EXPECT_EQ(cmp.GoneSection(1),
              "Gone since the data file, in bytes:\n            4 \u2068old\u2069");
}

}  // namespace
}  // namespace tolvane
