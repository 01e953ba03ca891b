#include "outputs/csv_data_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "base/run_error.h"
#include "fixture_tree.h"

namespace tolvane {
namespace {

using testing::FixtureTree;
using testing::NamesIn;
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

// The earlier file stays as it was until Close puts the new one in its
// place: a run that is abandoned leaves it, and nothing else, behind. A link
// stays a link to the replaced file, and the file keeps its permissions.
TEST(CsvDataFile, AnEarlierFileIsReplacedOnlyWhenTheFileCloses) {
    FixtureTree t;
    const std::string path = t.File("out.csv", 0);
    const std::string earlier = "\"/earlier\",1\r\n";
    auto writeEarlier = [&] {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fputs(earlier.c_str(), f);
        std::fclose(f);
        chmod(path.c_str(), 0640);
    };
    writeEarlier();
    t.Symlink("link.csv", "out.csv");
    for (const std::string& name : {path, t.Path("link.csv")}) {
        CsvDataFile abandoned;
        abandoned.Open(name);
        abandoned.WriteRecord("/new", {1, 1});
        EXPECT_EQ(ReadFile(path), earlier) << name;
        abandoned.Abandon();
        EXPECT_EQ(ReadFile(path), earlier) << name;
        EXPECT_EQ(NamesIn(t.Root()), (std::set<std::string>{"link.csv", "out.csv"})) << name;

        CsvDataFile kept;
        kept.Open(name);
        kept.WriteRecord("/new", {1, 1});
        EXPECT_EQ(ReadFile(path), earlier) << name;
        kept.Close();
        EXPECT_EQ(ReadFile(path), "\"/new\",1\r\n") << name;
        EXPECT_EQ(NamesIn(t.Root()), (std::set<std::string>{"link.csv", "out.csv"})) << name;
        struct stat link {};
        ASSERT_EQ(lstat(t.Path("link.csv").c_str(), &link), 0);
        EXPECT_TRUE(S_ISLNK(link.st_mode)) << name;
        struct stat file {};
        ASSERT_EQ(stat(path.c_str(), &file), 0);
        EXPECT_EQ(file.st_mode & 07777, 0640u) << name;
        writeEarlier();
    }
}

// A FIFO (like a pipe or /dev/stdout) cannot be replaced: it is written
// directly. What it receives also shows the buffer: 20 KiB of records stay in
// it until the file closes (stdio's own buffer would have passed on 16 KiB).
TEST(CsvDataFile, AFifoIsWrittenDirectlyThroughALargeBuffer) {
    FixtureTree t;
    const std::string fifo = t.Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    CsvDataFile f;
    f.Open(fifo);
    std::string expected;
    for (std::uint64_t i = 0; expected.size() < 20 * 1024; ++i) {
        f.WriteRecord("/a/path/of/some/length", {i, 1});
        expected += CsvRecord("/a/path/of/some/length", {i, 1}) + "\r\n";
    }
    char buffer[64 * 1024];
    EXPECT_EQ(read(reader, buffer, sizeof buffer), -1);
    EXPECT_EQ(errno, EAGAIN);
    f.Close();
    std::string got;
    for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;) got.append(buffer, n);
    close(reader);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(NamesIn(t.Root()), std::set<std::string>{"fifo"});
}

}  // namespace
}  // namespace tolvane
