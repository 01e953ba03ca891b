// The files the Windows build writes: their names and their bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "outputs/csv_data_file.h"
#include "outputs/report_printer.h"
#include "windows_fixture.h"
#include "windows_test_support.h"

namespace tolvane {
namespace {

using testing::ListDirectory;
using testing::ReadBytes;
using testing::WindowsFixture;

// The UTF-8 byte-order mark that every file written by CsvDataFile begins with.
const std::string kBom = "\xEF\xBB\xBF";

// Checks the name as the directory listing reports it, so a file created under a wrongly converted
// name fails even if the path opens.
bool Listed(const std::string& directory, const std::string& name) {
    auto entries = ListDirectory(directory);
    return std::any_of(entries.begin(), entries.end(),
                       [&](const testing::ListedEntry& e) { return e.name == name; });
}

TEST(WindowsCsv, Utf8WithByteOrderMarkAndCrLf) {
    WindowsFixture fx;
    // The file's own name, as Windows stores it, must be the UTF-8 one.
    const std::string name = "donn\u00e9es.csv";
    const std::string path = fx.Path(name);
    CsvDataFile csv;
    csv.Open(path);
    csv.WriteRecord("C:\\Donn\u00e9es\\\u65e5\u672c", Ratio{1536, 1024});
    csv.WriteRecord("C:\\Donn\u00e9es", Ratio{0, 1});
    csv.Close();
    EXPECT_TRUE(Listed(fx.Root(), name));
    // A ratio of 1536/1024 (1.5) is written as 2 and a zero ratio as an empty field; each line
    // ends in CR LF.
    EXPECT_EQ(ReadBytes(path), kBom +
                                   "\"C:\\Donn\u00e9es\\\u65e5\u672c\",2\r\n"
                                   "\"C:\\Donn\u00e9es\",\r\n");

    // A second run replaces the file: one mark, the new records only.
    csv.Open(path);
    // Reopening the same writer truncates the file rather than appending to it.
    csv.WriteRecord("C:\\x", Ratio{5, 1});
    csv.Close();
    EXPECT_EQ(ReadBytes(path), kBom + "\"C:\\x\",5\r\n");
}

TEST(WindowsCsv, WrittenPastTheClassicPathLimit) {
    WindowsFixture fx;
    // Twenty levels of a 21-character name plus separators put the path past 400 characters,
    // beyond MAX_PATH.
    std::string path = fx.Chain("deep", 20, "a-long-directory-name") + "\\totals.csv";
    ASSERT_GT(path.size(), 400u);
    CsvDataFile csv;
    csv.Open(path);
    csv.WriteRecord("C:\\a", Ratio{1, 1});
    csv.Close();
    EXPECT_EQ(ReadBytes(path), kBom + "\"C:\\a\",1\r\n");
}

TEST(WindowsReport, TextReportTakesAUnicodeName) {
    WindowsFixture fx;
    const std::string name = "rapport-\u00fc.txt";
    {
        // Scoped so the device is destroyed before the file is read back.
        TextPrintDevice report(fx.Path(name));
        report.PrintLine({PrintItem::Text("C:\\Donn\u00e9es")});
        report.EndDocument();
    }
    EXPECT_TRUE(Listed(fx.Root(), name));
    // The text report carries no byte-order mark and ends its lines with a bare LF, unlike the
    // CSV.
    EXPECT_EQ(ReadBytes(fx.Path(name)), "C:\\Donn\u00e9es\n");
}

}  // namespace
}  // namespace tolvane
