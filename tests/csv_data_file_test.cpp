#include "outputs/csv_data_file.h"

#include <gtest/gtest.h>

#include "fixture_tree.h"
#include "scan/run_error.h"

namespace tolvane {
namespace {

using testing::FixtureTree;
using testing::ReadFile;

TEST(CsvRecord, QuotesThePathAndFormatsTheValue) {
    struct Case {
        std::string path;
        Ratio value;
        std::string expected;
    };
    const Case cases[] = {
        {"/data/old", {1536, 1024}, "\"/data/old\",2"},
        {"/data", {10240 + 1536, 1024}, "\"/data\",12"},
        {"/empty", {0, 1}, "\"/empty\","},
        {"/small", {300, 1024}, "\"/small\","},  // under half a KB
        {"/a,b", {5, 1}, "\"/a,b\",5"},
        {"/say \"hi\"", {5, 1}, "\"/say \"\"hi\"\"\",5"},
        {"/line\nfeed", {5, 1}, "\"/line\nfeed\",5"},
        {"/bytes\xff\xfe", {5, 1}, "\"/bytes\xff\xfe\",5"},
        {"/big", {INT64_MAX, 1}, "\"/big\",9223372036854775807"},
        {"/mb", {3 * 1048576 + 524288, 1048576}, "\"/mb\",4"},
    };
    for (const auto& c : cases) EXPECT_EQ(CsvRecord(c.path, c.value), c.expected);
}

TEST(CsvDataFile, WritesCrLfLinesAndReplacesAnOldFile) {
    FixtureTree t;
    const std::string path = t.File("out.csv", 10000);
    CsvDataFile f;
    f.Open(path);
    f.WriteRecord("/x", {1, 1});
    f.WriteRecord("/y", {0, 1});
    f.Close();
    EXPECT_EQ(ReadFile(path), "\"/x\",1\r\n\"/y\",\r\n");
    f.Close();  // closing twice is harmless
}

TEST(CsvDataFile, FailuresAreErrorsNotSilentPartialFiles) {
    FixtureTree t;
    t.Dir("a-directory");
    for (const std::string& path : {t.Path("missing/folder/out.csv"), t.Path("a-directory")}) {
        CsvDataFile f;
        EXPECT_THROW(f.Open(path), RunError) << path;
        EXPECT_FALSE(f.IsOpen());
    }
    // A full disk shows when the buffered lines reach it.
    CsvDataFile full;
    full.Open("/dev/full");
    try {
        for (int i = 0; i < 10000; ++i)
            full.WriteRecord("/some/path", {static_cast<std::uint64_t>(i), 1});
        full.Close();
        FAIL() << "writing to a full disk was reported as success";
    } catch (const RunError& e) {
        EXPECT_EQ(e.Number(), ENOSPC);
        EXPECT_NE(e.Description().find("/dev/full"), std::string::npos);
    }
}

TEST(CsvDataFile, CloseAllKeepsWhatWasWritten) {
    FixtureTree t;
    const std::string path = t.Path("kept.csv");
    CsvDataFile f;
    f.Open(path);
    f.WriteRecord("/one", {1, 1});
    CloseAllDataFiles();
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(ReadFile(path), "\"/one\",1\r\n");
}

}  // namespace
}  // namespace tolvane
