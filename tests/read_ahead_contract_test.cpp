// The read-ahead source's contract: whatever the number of threads and
// however tight its budgets, a walk sees exactly what it sees without
// read-ahead: the same events in the same order, the same CSV bytes, tree and
// report, and a stop leaves nothing open.
#include <dirent.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "fixture_tree.h"
#include "listing/contents_listing.h"
#include "recording_sink.h"
#include "scan/posix_listing_source.h"
#include "scan/read_ahead_source.h"
#include "scan/reader_policy.h"
#include "scan/size_walk.h"

namespace tolvane {
namespace {

using testing::FixtureTree;
using testing::OpenDescriptors;
using testing::RecordingSink;

// Fails the walk, as a data file on a full disk would, at the k-th finished
// directory.
class FailingSink final : public WalkSink {
  public:
    FailingSink(RecordingSink& log, std::uint64_t failAt) : log_(log), failAt_(failAt) {}
    void DirectoryFound(SlotNumber parentSlot, SlotNumber slot, std::string_view name,
                        std::string_view path) override {
        log_.DirectoryFound(parentSlot, slot, name, path);
    }
    bool LevelExhausted(std::uint64_t directoryCount) override {
        return log_.LevelExhausted(directoryCount);
    }
    void DirectoryFinished(std::uint64_t level, std::string_view path, SlotNumber slot,
                           std::uint64_t size, std::uint64_t files) override {
        if (++finished_ == failAt_) throw std::runtime_error("disk full");
        log_.DirectoryFinished(level, path, slot, size, files);
    }

  private:
    RecordingSink& log_;
    std::uint64_t failAt_;
    std::uint64_t finished_ = 0;
};

// Waits until `done` holds, as threads of the source under test make it
// hold; gives up after a minute, so that a source that never gets there
// fails the test instead of hanging it.
bool WaitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::string Walk(ListingSource& source, const std::string& root, std::uint64_t stopAfter = 0,
                 const std::function<void(std::string_view)>& onFound = {}) {
    SizeWalk walk(source);
    walk.Begin(root);
    // Everything a walk can tell about the tree, in one string.
    RecordingSink sink;
    sink.stopAt = stopAfter;
    struct Observer final : WalkSink {
        RecordingSink* inner;
        const std::function<void(std::string_view)>* onFound;
        void DirectoryFound(SlotNumber p, SlotNumber s, std::string_view n,
                            std::string_view path) override {
            if (*onFound) (*onFound)(path);
            inner->DirectoryFound(p, s, n, path);
        }
        bool LevelExhausted(std::uint64_t c) override { return inner->LevelExhausted(c); }
        void DirectoryFinished(std::uint64_t l, std::string_view path, SlotNumber s,
                               std::uint64_t size, std::uint64_t files) override {
            inner->DirectoryFinished(l, path, s, size, files);
        }
        void SearchCloseFailed() override { inner->SearchCloseFailed(); }
    } observer;
    observer.inner = &sink;
    observer.onFound = &onFound;
    WalkOutcome outcome = walk.Run(observer);
    sink.log << (outcome == WalkOutcome::kCompleted ? "completed " : "stopped ")
             << walk.DirectoryCount() << ' ' << walk.RootFiles() << '\n';
    return sink.log.str();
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
    bool Mounted() const { return !mounted_.empty(); }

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
    // Readers started and parked while the walk runs: every read waits, or
    // two windows of waiting reads alternate with two of cached ones.
    ReadAheadLimits growing;
    growing.maxThreads = 8;
    growing.readWaited = [] { return true; };
    ReadAheadLimits swinging = tight;
    swinging.maxThreads = 6;
    swinging.readWaited = [n = std::make_shared<std::atomic<unsigned>>(0)] {
        return (n->fetch_add(1) / (2 * ReaderGovernor::kWindow)) % 2 == 0;
    };
    return {
        {"2 threads", 2, {}},
        {"4 threads", 4, {}},
        {"8 threads", 8, {}},
        {"2 threads, tight", 2, tight},
        {"8 threads, tight", 8, tight},
        {"3 threads, no held descriptors", 3, noDescriptors},
        {"2 threads growing to 8", 2, growing},
        {"1 thread swinging up to 6, tight", 1, swinging},
    };
}

// Every source a walk may get: the sequential one with its descriptors kept,
// few or none, and the read-ahead cases.
struct AnySource {
    std::string label;
    std::function<std::unique_ptr<ListingSource>()> make;
};
std::vector<AnySource> AllSources() {
    std::vector<AnySource> all;
    for (int held : {256, 2, 0}) {
        all.push_back({"sequential, " + std::to_string(held) + " held", [held] {
                           posix::SystemSourceOptions options;
                           options.heldDescriptors = held;
                           return posix::MakeSystemSource(options);
                       }});
    }
    for (const SourceCase& c : SourceCases()) {
        all.push_back({c.label, [c] { return MakeReadAheadSource(c.threads, c.limits); }});
    }
    return all;
}

// A directory's rolled-up size and file count as the walk log gives them.
std::optional<std::pair<std::uint64_t, std::uint64_t>> Totals(const std::string& log,
                                                              const std::string& path) {
    const std::string key = " [" + path + "] ";
    for (std::size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) {
        std::size_t line = log.rfind('\n', at);
        line = line == std::string::npos ? 0 : line + 1;
        if (log.compare(line, 9, "finished ") != 0) continue;
        std::istringstream rest(log.substr(at + key.size()));
        std::uint64_t slot = 0, size = 0, files = 0;
        rest >> slot >> size >> files;
        return std::make_pair(size, files);
    }
    return std::nullopt;
}

// Runs `work` in a child process as an ordinary user (so that permissions
// bite when the tests run as root) and returns what it wrote.
std::string AsOrdinaryUser(const std::function<std::string()>& work) {
    return testing::InChild(work, true);
}

// The contract tree's totals, worked out from how it is built, for an
// ordinary user: locked/none and locked/search-only cannot be listed,
// locked/read-only is listed but its entries cannot be looked at (its file
// counts with size 0, its subdirectory is found and empty), and the mount
// point is found but not entered.
TEST(ReadAheadContract, TotalsMatchTheKnownAnswers) {
    ContractTree tree;
    const std::vector<AnySource> sources = AllSources();
    const std::string logs = AsOrdinaryUser([&] {
        std::string all;
        for (const AnySource& s : sources) {
            std::string log = Walk(*s.make(), tree.Root());
            all += std::to_string(log.size()) + "\n" + log;
        }
        return all;
    });
    struct Row {
        const char* rel;
        std::uint64_t size;
        std::uint64_t files;
    };
    const Row rows[] = {
        {"", 5368735041, 2730},
        {"n", 5629, 115},
        {"n/a0", 106, 4},
        {"n/a5", 2185, 35},
        {"big", 20139, 2601},
        {"big/f2-dir/y/z", 12345, 1},
        {"deep", 77, 1},
        {"links", 25, 5},
        {"odd", 5368709171, 7},
        {"odd/\xff\xfe-not-utf8", 11, 1},
        {"empty", 0, 0},
        {"locked", 0, 1},
        {"locked/none", 0, 0},
        {"locked/search-only", 0, 0},
        {"locked/read-only", 0, 1},
        {"locked/read-only/sub", 0, 0},
        {"mount", 0, 0},
        {"mount/point", 0, 0},
    };
    std::size_t at = 0;
    // The sequential source first: the others are held to the same answer.
    for (const AnySource& s : sources) {
        std::size_t eol = logs.find('\n', at);
        ASSERT_NE(eol, std::string::npos) << logs;
        std::size_t size = std::stoul(logs.substr(at, eol - at));
        std::string log = logs.substr(eol + 1, size);
        at = eol + 1 + size;
        for (const Row& r : rows) {
            std::string path = r.rel[0] ? tree.Root() + "/" + r.rel : tree.Root();
            auto totals = Totals(log, path);
            ASSERT_TRUE(totals) << s.label << ": " << r.rel << " not finished";
            EXPECT_EQ(totals->first, r.size) << s.label << ": " << r.rel;
            EXPECT_EQ(totals->second, r.files) << s.label << ": " << r.rel;
        }
        if (tree.Mounted()) {
            EXPECT_EQ(log.find("/mount/point/inside"), std::string::npos) << s.label;
        }
    }
    if (!tree.Mounted()) GTEST_SKIP() << "mount point rows not checked: mounting needs root";
}

// A sink that fails (a data file on a full disk) unwinds the walk at any
// point: the source gives everything back, frees nothing a reader still
// uses, and the events until then are the sequential source's.
TEST(ReadAheadContract, SinkFailureUnwindsCleanly) {
    ContractTree tree;
    const std::string full = Walk(*MakeSystemListingSource(), tree.Root());
    std::uint64_t finished = 0;
    for (std::size_t at = full.find("finished "); at != std::string::npos;
         at = full.find("finished ", at + 1)) {
        ++finished;
    }
    ASSERT_GT(finished, 100u);
    const std::size_t before = OpenDescriptors();
    for (std::uint64_t failAt : {std::uint64_t{1}, finished / 2, finished}) {
        std::string expected;
        for (const AnySource& s : AllSources()) {
            RecordingSink log;
            {
                auto source = s.make();
                SizeWalk walk(*source);
                walk.Begin(tree.Root());
                FailingSink sink(log, failAt);
                EXPECT_THROW(walk.Run(sink), std::runtime_error) << s.label << " at " << failAt;
            }
            if (expected.empty()) expected = log.log.str();
            EXPECT_EQ(log.log.str(), expected) << s.label << " at " << failAt;
            EXPECT_EQ(OpenDescriptors(), before) << s.label << " at " << failAt;
        }
    }
}

// Reader threads really read ahead: the walk waits at its first directory
// until a reader has published a listing, so a change that leaves all the
// reading to the walk fails here instead of only in the benchmarks.
TEST(ReadAheadContract, ReadersReadAhead) {
    ContractTree tree;
    const std::string expected = Walk(*MakeSystemListingSource(), tree.Root());
    ReadAheadCounters counters;
    auto source = MakeReadAheadSource(2, {}, &counters);
    EXPECT_EQ(counters.readers.load(), 2u);
    bool first = true;
    auto waitForReaders = [&](std::string_view) {
        if (!first) return;
        first = false;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (counters.readAhead.load() == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
    };
    EXPECT_EQ(Walk(*source, tree.Root(), 0, waitForReaders), expected);
    EXPECT_GT(counters.readAhead.load(), 0u);
}

// Readers are added while reads wait on the device, up to the limit, and
// none while they do not; a refused thread start leaves the walk with those
// running.
TEST(ReadAheadContract, ReadersGrowWhileReadsWait) {
    ContractTree tree;
    const std::string expected = Walk(*MakeSystemListingSource(), tree.Root());
    struct Case {
        const char* what;
        bool waited;
        unsigned startable;
        unsigned readers;
    };
    for (const Case& c :
         {Case{"every read waits", true, 100, 8}, Case{"no read waits", false, 100, 2},
          Case{"only 5 threads start", true, 5, 5}}) {
        ReadAheadLimits limits;
        limits.maxThreads = 8;
        limits.readWaited = [waited = c.waited] { return waited; };
        limits.beforeThreadStart = [startable = c.startable](unsigned i) {
            if (i >= startable) {
                throw std::system_error(
                    std::make_error_code(std::errc::resource_unavailable_try_again));
            }
        };
        ReadAheadCounters counters;
        auto source = MakeReadAheadSource(2, limits, &counters);
        // The walk waits at its first subdirectory until the readers asked
        // for have started; meanwhile the readers alone read the tree, so
        // their samples decide the count however the machine runs the
        // threads (a walk that ran ahead of them read for itself unsampled).
        bool first = true;
        auto holdWalk = [&](std::string_view) {
            if (!std::exchange(first, false)) return;
            EXPECT_TRUE(WaitUntil([&] { return counters.readers.load() >= c.readers; })) << c.what;
        };
        EXPECT_EQ(Walk(*source, tree.Root(), 0, holdWalk), expected) << c.what;
        EXPECT_EQ(counters.readers.load(), c.readers) << c.what;
    }
}

// One directory of many files and nothing else: its sizes, read in chunks,
// are the only reads there are, so readers grow while they wait, and only
// then.
TEST(ReadAheadContract, ReadersGrowWhileOneLargeDirectoryWaits) {
    FixtureTree t;
    for (int i = 0; i < 300; ++i) {
        t.File("big/f" + std::to_string(i), static_cast<std::uint64_t>(i));
    }
    const std::string expected = Walk(*MakeSystemListingSource(), t.Root());
    for (const bool waited : {true, false}) {
        ReadAheadLimits limits;
        limits.maxThreads = 8;
        limits.statChunk = 1;
        limits.readWaited = [waited] { return waited; };
        ReadAheadCounters counters;
        auto source = MakeReadAheadSource(1, limits, &counters);
        const unsigned wanted = waited ? 8u : 1u;
        // Once the directory is read, every chunk has been sampled; the walk
        // then waits for the threads those samples asked for, which a walk
        // that ended first would have stopped from starting.
        auto holdWalk = [&](std::string_view) {
            EXPECT_TRUE(WaitUntil([&] { return counters.readers.load() >= wanted; })) << waited;
        };
        EXPECT_EQ(Walk(*source, t.Root(), 0, holdWalk), expected) << waited;
        EXPECT_EQ(counters.readers.load(), wanted) << waited;
    }
}

// A reader thread the system refuses to start (a process limit): the walk
// goes on with those that started, or with its own thread alone.
TEST(ReadAheadContract, ThreadsThatCannotStartAreLeftOut) {
    ContractTree tree;
    const std::string expected = Walk(*MakeSystemListingSource(), tree.Root());
    for (unsigned started : {0u, 1u, 3u}) {
        ReadAheadLimits limits;
        limits.beforeThreadStart = [started](unsigned i) {
            if (i >= started) {
                throw std::system_error(
                    std::make_error_code(std::errc::resource_unavailable_try_again));
            }
        };
        ReadAheadCounters counters;
        auto source = MakeReadAheadSource(8, limits, &counters);
        EXPECT_EQ(counters.readers.load(), started);
        EXPECT_EQ(Walk(*source, tree.Root()), expected) << started << " started";
    }
}

// More readers are started while the others go on: a thread start never
// holds up the reading (the source's lock is not held while one starts).
TEST(ReadAheadContract, ReadersStartWhileOthersRead) {
    ContractTree tree;
    const std::string expected = Walk(*MakeSystemListingSource(), tree.Root());
    ReadAheadCounters counters;
    const std::thread::id walkThread = std::this_thread::get_id();
    // One reader is held inside the first directory it opens until a thread
    // start is under way, so a listing is certain to be published during the
    // start if starting does not hold up the others. The walk waits at its
    // first subdirectory until then: the other threads read, and every read
    // sampled as waiting asks for more of them.
    std::atomic<bool> held{false};
    std::atomic<bool> starting{false};
    std::atomic<int> progressed{-1};
    ReadAheadLimits limits;
    limits.maxThreads = 8;
    limits.readWaited = [] { return true; };
    limits.afterOpen = [&](std::size_t, std::string_view) {
        if (std::this_thread::get_id() == walkThread || held.exchange(true)) return;
        EXPECT_TRUE(WaitUntil([&] { return starting.load(); })) << "no reader was started";
    };
    limits.beforeThreadStart = [&](unsigned i) {
        if (i < 2 || progressed.load() >= 0) return;
        const std::uint64_t before = counters.readAhead.load();
        starting = true;
        progressed = WaitUntil([&] { return counters.readAhead.load() != before; }) ? 1 : 0;
    };
    auto source = MakeReadAheadSource(2, limits, &counters);
    bool first = true;
    auto holdWalk = [&](std::string_view) {
        if (std::exchange(first, false)) WaitUntil([&] { return progressed.load() >= 0; });
    };
    EXPECT_EQ(Walk(*source, tree.Root(), 0, holdWalk), expected);
    EXPECT_EQ(progressed.load(), 1) << "no listing was published while a reader started";
}

// Memory a listing needs cannot be had: a reader leaves the directory to the
// walk's thread; the walk's own read gives up what waits read ahead and tries
// once more. Either way the walk sees what it sees with memory to spare.
TEST(ReadAheadContract, ListingsMemoryCannotBeHadForAreLeftOut) {
    ContractTree tree;
    const std::string expected = Walk(*MakeSystemListingSource(), tree.Root());
    struct Case {
        const char* what;
        bool readersFail;
        bool walkFailsEveryOther;
    };
    for (const Case& c : {Case{"readers get no memory", true, false},
                          Case{"the walk gets none every other read", false, true},
                          Case{"neither gets memory at times", true, true}}) {
        for (const SourceCase& s : SourceCases()) {
            ReadAheadLimits limits = s.limits;
            limits.beforeRead = [c, walkReads =
                                        std::make_shared<std::atomic<unsigned>>(0)](bool forWalk) {
                const bool fail = forWalk
                                      ? c.walkFailsEveryOther && walkReads->fetch_add(1) % 2 == 1
                                      : c.readersFail;
                if (fail) throw std::bad_alloc();
            };
            auto source = MakeReadAheadSource(s.threads, limits);
            std::string log;
            EXPECT_NO_THROW(log = Walk(*source, tree.Root())) << c.what << ", " << s.label;
            EXPECT_EQ(log, expected) << c.what << ", " << s.label;
        }
    }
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

// A walk stepped as a window steps it, never waiting for a listing: every
// event it tells, whatever the sink keeps.
std::string SteppedWithoutWaiting(ListingSource& source, const std::string& root,
                                  std::size_t budget) {
    SizeWalk walk(source);
    walk.SetWaitForListings(false);
    walk.Begin(root);
    RecordingSink sink;
    WalkStep step;
    while ((step = walk.Step(sink, budget)) == WalkStep::kMore) {
        if (walk.Waiting()) std::this_thread::yield();
    }
    sink.log << (step == WalkStep::kCompleted ? "completed " : "stopped ") << walk.DirectoryCount()
             << ' ' << walk.RootFiles() << '\n';
    return sink.log.str();
}

// A walk that must not wait (a window's slices) asks before each
// subdirectory: while a reader holds its listing the step returns at once,
// and once the reader has published it the walk goes on, telling exactly
// what a walk that waited tells.
TEST(ReadAheadContract, AWalkThatMustNotWaitReturnsWhileAReaderHoldsTheListing) {
    FixtureTree t;
    t.File("a/x/f", 10);
    t.File("b/g", 20);
    const std::string expected =
        SteppedWithoutWaiting(*MakeSystemListingSource(), t.Root(), std::size_t(-1));
    std::atomic<bool> held{false};
    std::atomic<bool> released{false};
    ReadAheadLimits limits;
    limits.beforeOpen = [&](std::size_t depth, std::string_view name) {
        if (depth != 1 || name != "a") return;
        held = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!released && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
    };
    auto source = MakeReadAheadSource(2, limits);
    SizeWalk walk(*source);
    walk.SetWaitForListings(false);
    walk.Begin(t.Root());
    RecordingSink sink;
    // A reader reads the root, then the walk asks for "a" and a reader is
    // soon inside it; until then every step returns waiting.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!held && std::chrono::steady_clock::now() < deadline) {
        ASSERT_EQ(walk.Step(sink, 1000), WalkStep::kMore);
        EXPECT_TRUE(walk.Waiting());
        std::this_thread::yield();
    }
    ASSERT_TRUE(held);
    EXPECT_EQ(walk.Step(sink, 1000), WalkStep::kMore);
    EXPECT_TRUE(walk.Waiting());
    EXPECT_FALSE(released);  // the step did not wait for the reader
    EXPECT_TRUE(sink.found.empty());
    released = true;
    WalkStep step;
    while ((step = walk.Step(sink, 1000)) == WalkStep::kMore) {
        EXPECT_TRUE(walk.Waiting());
        std::this_thread::yield();
    }
    EXPECT_EQ(step, WalkStep::kCompleted);
    sink.log << "completed " << walk.DirectoryCount() << ' ' << walk.RootFiles() << '\n';
    EXPECT_EQ(sink.log.str(), expected);
}

// Every source case, stepped without waiting: the same events as the
// sequential source's, one entry a step or many.
TEST(ReadAheadContract, StepsThatNeverWaitMatchTheSequentialSource) {
    ContractTree tree;
    const std::string expected =
        SteppedWithoutWaiting(*MakeSystemListingSource(), tree.Root(), std::size_t(-1));
    for (const SourceCase& c : SourceCases()) {
        for (std::size_t budget : {std::size_t{1}, std::size_t{64}}) {
            auto source = MakeReadAheadSource(c.threads, c.limits);
            EXPECT_EQ(SteppedWithoutWaiting(*source, tree.Root(), budget), expected)
                << c.label << ", " << budget << " a step";
        }
    }
    // A directory no reader has reached is asked of the readers, never read
    // on the walk's thread: not even the root, which may be huge or dead.
    // With one reader, that reader does all the reading.
    for (unsigned readers : {2u, 1u}) {
        std::atomic<int> walkReads{0};
        ReadAheadLimits counting;
        counting.maxReadyListings = 2;
        counting.beforeRead = [&](bool forWalk) {
            if (forWalk) ++walkReads;
        };
        auto source = MakeReadAheadSource(readers, counting);
        EXPECT_EQ(SteppedWithoutWaiting(*source, tree.Root(), 1), expected) << readers;
        EXPECT_EQ(walkReads.load(), 0) << readers << " readers";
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
    auto run = [&](const std::string& threads, const std::string& openFiles = "") {
        // No --threads: the readers the storage under the tree calls for.
        std::string base =
            out.Root() + "/t" + (threads.empty() ? "default" : threads) + "-" + openFiles;
        std::string limit = openFiles.empty() ? "" : "ulimit -n " + openFiles + " && ";
        std::string cmd = limit + prefix + "'" TOLVANE_SCAN_PATH "'" +
                          (threads.empty() ? "" : " --threads " + threads) + " --csv '" + base +
                          ".csv' --report '" + base + ".report' --tree --summary '" + tree.Root() +
                          "' > '" + base + ".tree'";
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
    for (const char* threads : {"2", "4", "8", ""}) {
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(run(threads), expected) << threads << " threads";
        }
    }
    // Under a low open-file limit nothing is lost, whatever the threads.
    for (const char* threads : {"1", "2", "4", "64", ""}) {
        EXPECT_EQ(run(threads, "32"), expected) << threads << " threads, ulimit -n 32";
    }
}

}  // namespace
}  // namespace tolvane
