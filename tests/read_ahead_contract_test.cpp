// The read-ahead source's contract: whatever the number of threads and
// however tight its budgets, a walk sees exactly what it sees without
// read-ahead: the same events in the same order, the same CSV bytes, tree and
// report, and a stop leaves nothing open.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fixture_tree.h"
#include "listing/contents_listing.h"
#include "scan/read_ahead_source.h"
#include "scan/size_walk.h"

namespace tolvane {
namespace {

using testing::FixtureTree;

// Everything a walk can tell about the tree, in one string: found and
// finished events with slots, paths, sizes and counts.
class RecordingSink final : public WalkSink {
  public:
    explicit RecordingSink(std::uint64_t stopAfter = 0) : stopAfter_(stopAfter) {}

    void DirectoryFound(SlotNumber parentSlot, SlotNumber slot, std::string_view name,
                        std::string_view path) override {
        log << "found " << parentSlot << ' ' << slot << " [" << name << "] [" << path << "]\n";
    }
    bool LevelExhausted(std::uint64_t directoryCount) override {
        log << "exhausted " << directoryCount << '\n';
        return stopAfter_ == 0 || ++exhausted_ < stopAfter_;
    }
    void DirectoryFinished(std::uint64_t level, std::string_view path, SlotNumber slot,
                           std::uint64_t size, std::uint64_t files) override {
        log << "finished " << level << " [" << path << "] " << slot << ' ' << size << ' ' << files
            << '\n';
    }
    void SearchCloseFailed() override { log << "close failed\n"; }
    void DirectoryUnreadable(std::string_view path, int error) override {
        log << "unreadable [" << path << "] " << error << '\n';
    }
    void EntryUnreadable(std::string_view path, int error) override {
        log << "unstatable [" << path << "] " << error << '\n';
    }

    std::ostringstream log;

  private:
    std::uint64_t stopAfter_;
    std::uint64_t exhausted_ = 0;
};

std::string Walk(ListingSource& source, const std::string& root, std::uint64_t stopAfter = 0) {
    SizeWalk walk(source);
    walk.Begin(root);
    walk.SkipRootDots();
    RecordingSink sink(stopAfter);
    WalkOutcome outcome = walk.Run(sink);
    sink.log << (outcome == WalkOutcome::kCompleted ? "completed " : "stopped ")
             << walk.DirectoryCount() << ' ' << walk.RootFiles() << '\n';
    return sink.log.str();
}

std::size_t OpenDescriptors() {
    std::size_t n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
    return n;
}

// Directories whose permissions keep a user (not root) out in each way a
// walk can meet: nothing allowed, search without read, read without search.
const struct {
    const char* path;
    mode_t mode;
} kLocked[] = {
    {"locked/none", 0000},
    {"locked/search-only", 0111},
    {"locked/read-only", 0444},
};

// A tree with what makes read-ahead hard: many small directories at several
// depths, one directory big enough to have its sizes read in chunks (with
// subdirectories of its own), a chain whose paths pass PATH_MAX, links of
// every kind including a loop, names with bytes that are not text, and
// directories that cannot be read.
class ContractTree {
  public:
    ContractTree() {
        FixtureTree& t = tree_;
        chmod(t.Root().c_str(), 0755);  // so that another user can walk it
        for (int a = 0; a < 6; ++a) {
            for (int b = 0; b <= a; ++b) {
                for (int c = 0; c < 3; ++c) {
                    std::string d = "n/a" + std::to_string(a) + "/b" + std::to_string(b) + "/c" +
                                    std::to_string(c);
                    t.Dir(d);
                    for (int f = 0; f < (a + b + c) % 4; ++f) {
                        t.File(d + "/f" + std::to_string(f), 10 * a + b + c + f);
                    }
                }
                t.File("n/a" + std::to_string(a) + "/file-" + std::to_string(b), 100 + b);
            }
        }
        for (int i = 0; i < 2600; ++i) t.File("big/f" + std::to_string(i), i % 7);
        for (const char* sub : {"big/f1000-dir/x", "big/f2-dir/y/z", "big/zz-dir"}) t.Dir(sub);
        t.File("big/f2-dir/y/z/inner", 12345);
        t.Chain("deep", 90, std::string(50, 'd'));
        t.File("deep/file", 77);
        t.Symlink("links/to-file", "../big/f1");
        t.Symlink("links/to-dir", "../n");
        t.Symlink("links/loop", ".");
        t.Symlink("links/self", "self");
        t.Symlink("links/dangling", "nowhere");
        for (std::string name :
             {"comma,name", "quote\"name", "sp ace", "line\nfeed", "\xff\xfe-not-utf8", "-dash"}) {
            t.Dir("odd/" + name + "/sub");
            t.File("odd/" + name + "/file", name.size());
        }
        t.SparseFile("odd/huge", std::uint64_t{5} << 30);
        t.Dir("empty");
        for (const auto& l : kLocked) {
            t.Dir(std::string(l.path) + "/sub");
            t.File(std::string(l.path) + "/file", 42);
        }
        for (const auto& l : kLocked) chmod(t.Path(l.path).c_str(), l.mode);
        // Another file system below the root is found but not entered. Only
        // root may mount; elsewhere the case is left out.
        std::string mnt = t.Dir("mount/point");
        if (mount("tolvane-test", mnt.c_str(), "tmpfs", 0, "size=1m,mode=0755") == 0) {
            mounted_ = mnt;
            t.File("mount/point/inside/file", 5);
        }
    }
    ~ContractTree() {
        if (!mounted_.empty()) umount2(mounted_.c_str(), MNT_DETACH);
        for (const auto& l : kLocked) chmod(tree_.Path(l.path).c_str(), 0755);
    }
    const std::string& Root() const { return tree_.Root(); }

  private:
    FixtureTree tree_;
    std::string mounted_;
};

struct SourceCase {
    const char* label;
    unsigned threads;
    ReadAheadLimits limits;
};

// Tight budgets force every path of the pool on a small tree: the walk
// catching up and reading for itself, workers waiting for room, chunks of a
// few entries, children opened by path (past PATH_MAX too) because no parent
// descriptor may be kept.
std::vector<SourceCase> SourceCases() {
    ReadAheadLimits tight;
    tight.maxReadyListings = 3;
    tight.maxReadyBytes = 4096;
    tight.statChunk = 7;
    tight.heldDescriptors = 2;
    ReadAheadLimits noDescriptors = tight;
    noDescriptors.heldDescriptors = 0;
    noDescriptors.maxReadyListings = 1000;
    noDescriptors.maxReadyBytes = std::size_t{1} << 30;
    return {
        {"2 threads", 2, {}},           {"4 threads", 4, {}},
        {"8 threads", 8, {}},           {"2 threads, tight", 2, tight},
        {"8 threads, tight", 8, tight}, {"3 threads, no held descriptors", 3, noDescriptors},
    };
}

TEST(ReadAheadContract, WalkEventsMatchTheSequentialSource) {
    ContractTree tree;
    const std::string expected = Walk(*MakeSystemListingSource(), tree.Root());
    ASSERT_NE(expected.find("[comma,name]"), std::string::npos);
    ASSERT_NE(expected.find(std::string(50, 'd') + "]"), std::string::npos);
    // Races show up in some runs only: repeat.
    for (int round = 0; round < 15; ++round) {
        for (const SourceCase& c : SourceCases()) {
            auto source = MakeReadAheadSource(c.threads, c.limits);
            ASSERT_EQ(Walk(*source, tree.Root()), expected) << c.label << ", round " << round;
        }
    }
}

TEST(ReadAheadContract, StopMatchesAndClosesEverything) {
    ContractTree tree;
    const std::size_t before = OpenDescriptors();
    for (std::uint64_t stopAfter : {1, 2, 5, 40, 150}) {
        const std::string expected = Walk(*MakeSystemListingSource(), tree.Root(), stopAfter);
        ASSERT_NE(expected.find("stopped"), std::string::npos) << stopAfter;
        for (const SourceCase& c : SourceCases()) {
            {
                auto source = MakeReadAheadSource(c.threads, c.limits);
                EXPECT_EQ(Walk(*source, tree.Root(), stopAfter), expected)
                    << c.label << ", stop after " << stopAfter;
            }
            EXPECT_EQ(OpenDescriptors(), before) << c.label << ", stop after " << stopAfter;
        }
    }
}

TEST(ReadAheadContract, ContentsListingMatchesTheSequentialSource) {
    ContractTree tree;
    for (const char* dir : {"big", "odd", "n/a5", "locked/read-only"}) {
        std::string path = tree.Root() + "/" + dir;
        for (bool sorted : {true, false}) {
            const std::string expected = ContentsText(*MakeSystemListingSource(), path, sorted);
            for (const SourceCase& c : SourceCases()) {
                ReadAheadLimits limits = c.limits;
                limits.readAhead = false;
                auto source = MakeReadAheadSource(c.threads, limits);
                EXPECT_EQ(ContentsText(*source, path, sorted), expected) << c.label << ' ' << dir;
            }
        }
    }
}

// End to end: tolvane-scan's CSV, tree and report, the same bytes for every
// --threads. As root, run as another user so that the locked directories are
// locked.
TEST(ReadAheadContract, CommandLineOutputsMatchAcrossThreadCounts) {
    ContractTree tree;
    FixtureTree out;
    chmod(out.Root().c_str(), 0777);
    std::string prefix;
    if (geteuid() == 0) {
        if (std::system("setpriv --version >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "running as root without setpriv";
        }
        prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    auto run = [&](const std::string& threads) {
        std::string base = out.Root() + "/t" + threads;
        std::string cmd = prefix + "'" TOLVANE_SCAN_PATH "' --threads " + threads + " --csv '" +
                          base + ".csv' --report '" + base + ".report' --tree --summary '" +
                          tree.Root() + "' > '" + base + ".tree'";
        // The locked directories cannot be read: status 3, each named on
        // standard error, the same for every thread count.
        cmd += " 2> '" + base + ".err'";
        const int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << cmd;
        std::string tree = testing::ReadFile(base + ".tree");
        // The summary's time is the one line allowed to differ.
        std::size_t time = tree.find("Execution Time:");
        if (time != std::string::npos) tree.erase(time, tree.find('\n', time) - time);
        return std::vector<std::string>{testing::ReadFile(base + ".csv"), tree,
                                        testing::ReadFile(base + ".report"),
                                        testing::ReadFile(base + ".err")};
    };
    const std::vector<std::string> expected = run("1");
    ASSERT_NE(expected[0].find("comma,name"), std::string::npos);
    ASSERT_NE(expected[3].find("cannot read directory '" + tree.Root() + "/locked/none'"),
              std::string::npos);
    for (const char* threads : {"2", "4", "8"}) {
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(run(threads), expected) << threads << " threads";
        }
    }
}

}  // namespace
}  // namespace tolvane
