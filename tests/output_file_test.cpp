#include "outputs/output_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "base/run_error.h"
#include "fixture_tree.h"
#include "outputs/temporary_files.h"

namespace tolvane {
namespace {

using testing::FixtureTree;
using testing::NamesIn;
using testing::ReadFile;

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// What the target held at each sync, and which sync fails (-1: none).
struct SyncLog {
    std::string target;
    std::vector<std::string> seen;
    int failAt = -1;
    int error = EIO;
};
SyncLog* gLog = nullptr;

int RecordingSync(int) {
    const int call = static_cast<int>(gLog->seen.size());
    gLog->seen.push_back(ReadFile(gLog->target));
    if (call == gLog->failAt) {
        errno = gLog->error;
        return -1;
    }
    return 0;
}

class OutputFileSync : public ::testing::Test {
  protected:
    void SetUp() override {
        gLog = &log_;
        SetSyncCall(RecordingSync);
    }
    void TearDown() override {
        SetSyncCall(nullptr);
        gLog = nullptr;
    }
    // Replaces the earlier file at `path` with "new"; the error's text, if any.
    std::string Replace(const std::string& path) {
        OutputFile f;
        f.Open(path);
        std::fputs("new", f.Stream());
        try {
            f.Commit();
        } catch (const RunError& e) {
            return e.Description();
        }
        return {};
    }
    SyncLog log_;
};

TEST_F(OutputFileSync, TheFileIsSyncedBeforeTheRenameAndTheDirectoryAfter) {
    FixtureTree t;
    log_.target = t.Path("out.csv");
    WriteText(log_.target, "old");
    EXPECT_EQ(Replace(log_.target), "");
    // The temporary file's sync sees the old file still in place; the
    // directory's sync, the new one.
    EXPECT_EQ(log_.seen, (std::vector<std::string>{"old", "new"}));
    EXPECT_EQ(ReadFile(log_.target), "new");
}

TEST_F(OutputFileSync, AFailedSyncIsAnErrorThatKeepsTheEarlierFile) {
    struct Case {
        int failAt;
        int error;
        std::string expectedError;  // empty: not an error
        std::string expectedFile;
    };
    const Case cases[] = {
        {0, EIO, "Input/output error: ", "old"},
        {0, ENOSPC, "No space left on device: ", "old"},
        // The directory's sync comes after the rename: in place, but said.
        {1, EIO, "Input/output error: ", "new"},
        // A file system that cannot sync at all has nothing to say.
        {0, EINVAL, "", "new"},
    };
    for (const Case& c : cases) {
        FixtureTree t;
        log_ = {t.Path("out.csv"), {}, c.failAt, c.error};
        WriteText(log_.target, "old");
        const std::string error = Replace(log_.target);
        EXPECT_EQ(error, c.expectedError.empty() ? "" : c.expectedError + log_.target)
            << c.failAt << " " << c.error;
        EXPECT_EQ(ReadFile(log_.target), c.expectedFile) << c.failAt << " " << c.error;
        EXPECT_EQ(NamesIn(t.Root()), (std::set<std::string>{"out.csv"})) << "a temporary file";
    }
}

TEST(TemporaryFiles, AreListedWhileOpenAndRemovedAtOnceWhenTheProgramEnds) {
    FixtureTree t;
    {
        OutputFile a, b;
        a.Open(t.Path("a.csv"));
        b.Open(t.Path("b.json"));
        EXPECT_EQ(NamesIn(t.Root()).size(), 2u);
        // What a signal handler does: the partial files go, the open streams
        // stay usable until the program ends.
        RemoveTemporaryFilesNow();
        EXPECT_TRUE(NamesIn(t.Root()).empty());
    }
    // A committed file is no longer listed: the handler leaves it alone.
    OutputFile c;
    c.Open(t.Path("c.csv"));
    c.Commit();
    RemoveTemporaryFilesNow();
    EXPECT_EQ(NamesIn(t.Root()), (std::set<std::string>{"c.csv"}));
}

}  // namespace
}  // namespace tolvane
