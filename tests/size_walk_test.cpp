#include "scan/size_walk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "base/path_rules.h"
#include "base/run_error.h"
#include "failing_source.h"
#include "fixture_tree.h"
#include "recording_sink.h"
#include "scan/posix_listing_source.h"
#include "scan/read_ahead_source.h"

namespace tolvane {
namespace {

using testing::FailingSource;
using testing::FixtureTree;
using testing::RecordingSink;

WalkOutcome Walk(const std::string& root, RecordingSink& sink, SizeWalk** keep = nullptr) {
    static std::unique_ptr<ListingSource> source;
    source = MakeSystemListingSource();
    static std::unique_ptr<SizeWalk> walk;
    walk = std::make_unique<SizeWalk>(*source);
    walk->Begin(root);
    if (keep) *keep = walk.get();
    return walk->Run(sink);
}

TEST(PathRules, SeparatorsAreNeverDoubledAndTheRootSurvives) {
    struct Case {
        const char* in;
        const char* stripped;
    };
    const Case cases[] = {{"/", "/"}, {"/usr/", "/usr"}, {"/usr", "/usr"}, {"a//", "a/"}, {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(StripTrailingSeparator(c.in), c.stripped) << c.in;
    EXPECT_EQ(JoinPath("/", "usr"), "/usr");
    EXPECT_EQ(JoinPath("/usr", "lib"), "/usr/lib");
}

TEST(SizeWalk, EmptyRootFinishesAtOnce) {
    FixtureTree t;
    RecordingSink sink;
    SizeWalk* walk = nullptr;
    EXPECT_EQ(Walk(t.Root(), sink, &walk), WalkOutcome::kCompleted);
    ASSERT_EQ(sink.finished.size(), 1u);
    EXPECT_EQ(sink.finished[0], (RecordingSink::Finished{1, t.Root(), 1, 0, 0}));
    EXPECT_EQ(walk->DirectoryCount(), 0u);
    EXPECT_TRUE(sink.found.empty());
}

TEST(SizeWalk, FindsInPreOrderFinishesInPostOrderAndRollsUp) {
    FixtureTree t;
    t.File("A/B/b1", 100);
    t.File("A/a1", 10);
    t.File("A/a2", 20);
    t.File("C/c1", 1000);
    t.File("r1", 1);
    t.Dir("A/E");  // empty: a record with zero totals
    const std::string r = t.Root();
    RecordingSink sink;
    SizeWalk* walk = nullptr;
    ASSERT_EQ(Walk(r + "/", sink, &walk), WalkOutcome::kCompleted);  // trailing "/" dropped

    using F = RecordingSink::Found;
    EXPECT_EQ(sink.found, (std::vector<F>{{1, 2, "A", r + "/A"},
                                          {2, 3, "B", r + "/A/B"},
                                          {2, 4, "E", r + "/A/E"},
                                          {1, 5, "C", r + "/C"}}));
    using D = RecordingSink::Finished;
    EXPECT_EQ(sink.finished, (std::vector<D>{{3, r + "/A/B", 3, 100, 1},
                                             {3, r + "/A/E", 4, 0, 0},
                                             {2, r + "/A", 2, 130, 3},
                                             {2, r + "/C", 5, 1000, 1},
                                             {1, r, 1, 1131, 5}}));
    EXPECT_EQ(walk->DirectoryCount(), 4u);
    EXPECT_EQ(walk->RootFiles(), 5u);
    // Progress carries the count of directories found so far.
    EXPECT_EQ(sink.exhausted, (std::vector<std::uint64_t>{2, 3, 3, 4, 4}));
}

TEST(SizeWalk, StepsTellTheSinkExactlyWhatOneRunDoes) {
    FixtureTree t;
    t.File("A/B/b1", 100);
    t.File("A/a1", 10);
    t.Dir("A/E");
    t.File("C/c1", 1000);
    t.File("r1", 1);
    t.Dir("D");
    RecordingSink whole;
    ASSERT_EQ(Walk(t.Root(), whole), WalkOutcome::kCompleted);
    // Every budget, one entry a step included, and a stop in the middle.
    for (std::size_t budget : {std::size_t{1}, std::size_t{2}, std::size_t{5}}) {
        for (std::uint64_t stopAt : {std::uint64_t{0}, std::uint64_t{3}}) {
            SCOPED_TRACE(std::to_string(budget) + " a step, stop at " + std::to_string(stopAt));
            RecordingSink once;
            once.stopAt = stopAt;
            const WalkOutcome expected = stopAt ? Walk(t.Root(), once) : WalkOutcome::kCompleted;
            const std::string expectedLog = stopAt ? once.log.str() : whole.log.str();
            auto source = MakeSystemListingSource();
            SizeWalk walk(*source);
            walk.Begin(t.Root());
            RecordingSink stepped;
            stepped.stopAt = stopAt;
            WalkStep step;
            std::uint64_t lastFiles = 0;
            int steps = 0;
            while ((step = walk.Step(stepped, budget)) == WalkStep::kMore) {
                ++steps;
                // The counts only grow, and the current path is an open one.
                const WalkCounts counts = walk.Counts();
                EXPECT_GE(counts.files, lastFiles);
                lastFiles = counts.files;
                EXPECT_EQ(walk.CurrentPath().rfind(t.Root(), 0), 0u);
            }
            EXPECT_EQ(
                step == WalkStep::kCompleted ? WalkOutcome::kCompleted : WalkOutcome::kStopped,
                expected);
            EXPECT_EQ(stepped.log.str(), expectedLog);
            EXPECT_GT(steps, 0);
            if (!stopAt) {
                EXPECT_EQ(walk.Counts().files, 4u);
                EXPECT_EQ(walk.Counts().bytes, 1111u);
                EXPECT_EQ(walk.Counts().directories, 5u);
            }
        }
    }
}

// The system's listings, with each subdirectory not ready the first times
// it is asked about, as a read-ahead source whose readers are still on it.
class SlowSource final : public ListingSource {
  public:
    int notReadyTimes = 2;
    int asked = 0;
    // Reads of a subdirectory before it was ready: a walk that waited.
    int readTooSoon = 0;

    bool Ready(const ListingLease&, std::string_view name) override {
        ++asked;
        return ++asks_[std::string(name)] > notReadyTimes;
    }

  private:
    ListingLease Open(const std::string& path, const ListingLease* parent,
                      std::string_view name) override {
        if (parent != nullptr && asks_[std::string(name)] <= notReadyTimes) ++readTooSoon;
        asks_.erase(std::string(name));
        return system_->Read(path, parent, name);
    }
    bool TakeBack(ListedDirectory&) noexcept override { return true; }

    std::map<std::string, int> asks_;
    std::unique_ptr<ListingSource> system_ = MakeSystemListingSource();
};

TEST(SizeWalk, AStepThatMustNotWaitReturnsBeforeAListingIsReady) {
    FixtureTree t;
    t.File("A/B/b1", 100);
    t.File("A/a1", 10);
    t.File("C/c1", 1000);
    t.Dir("D");
    RecordingSink whole;
    ASSERT_EQ(Walk(t.Root(), whole), WalkOutcome::kCompleted);

    SlowSource source;
    SizeWalk walk(source);
    walk.SetWaitForListings(false);
    walk.Begin(t.Root());
    RecordingSink stepped;
    WalkStep step;
    int waits = 0;
    while ((step = walk.Step(stepped, 1000)) == WalkStep::kMore) {
        // A step ends early only to wait, and then it told the sink nothing
        // of the directory it stands before.
        EXPECT_TRUE(walk.Waiting());
        ++waits;
    }
    EXPECT_EQ(step, WalkStep::kCompleted);
    EXPECT_FALSE(walk.Waiting());
    EXPECT_EQ(stepped.log.str(), whole.log.str());
    // Four subdirectories, each not ready twice.
    EXPECT_EQ(waits, 8);
    EXPECT_EQ(source.readTooSoon, 0);

    // Run waits whatever the walk was told: it never returns half-way.
    SlowSource again;
    SizeWalk run(again);
    run.SetWaitForListings(false);
    run.Begin(t.Root());
    RecordingSink once;
    EXPECT_EQ(run.Run(once), WalkOutcome::kCompleted);
    EXPECT_EQ(once.log.str(), whole.log.str());
    EXPECT_EQ(again.asked, 0);
}

TEST(SizeWalk, StopAtTheFirstExhaustedLevelFinishesNothing) {
    FixtureTree t;
    t.File("A/B/f", 1);
    for (long stopAfter : {0L, 1L}) {
        RecordingSink sink;
        sink.stopAt = static_cast<std::uint64_t>(stopAfter) + 1;
        EXPECT_EQ(Walk(t.Root(), sink), WalkOutcome::kStopped);
        EXPECT_EQ(sink.finished.size(), static_cast<std::size_t>(stopAfter));
    }
}

TEST(SizeWalk, LinksCountAsFilesAndLoopsCannotHang) {
    FixtureTree t;
    t.File("real/f", 50);
    t.Symlink("real/up", "..");
    t.Symlink("real/self", ".");
    t.Symlink("back", t.Root());
    RecordingSink sink;
    ASSERT_EQ(Walk(t.Root(), sink), WalkOutcome::kCompleted);
    ASSERT_EQ(sink.finished.size(), 2u);
    const std::uint64_t links = 2 + 1 + t.Root().size();
    EXPECT_EQ(sink.finished.back().size, 50 + links);
    EXPECT_EQ(sink.finished.back().files, 4u);
}

TEST(SizeWalk, HugeSparseFilesAddUpExactly) {
    FixtureTree t;
    const std::uint64_t five = std::uint64_t{5} << 30;
    t.SparseFile("d/one", five);
    t.SparseFile("d/two", five + 3);
    t.SparseFile("three", (std::uint64_t{1} << 31) + 5);
    RecordingSink sink;
    ASSERT_EQ(Walk(t.Root(), sink), WalkOutcome::kCompleted);
    EXPECT_EQ(sink.finished.back().size, 2 * five + 3 + (std::uint64_t{1} << 31) + 5);
}

// A directory that cannot be read counts as empty and an entry that cannot
// be stat'ed as a file of 0 bytes, as before; now each is told to the sink in
// its place, the root's before anything else.
TEST(SizeWalk, ReadFailuresAreToldWhereTheyHappen) {
    FixtureTree t;
    t.File("A/B/b", 100);
    t.File("A/a", 10);
    t.File("C/c", 1000);
    t.File("r", 1);
    const std::string r = t.Root();
    {
        FailingSource source;
        source.unreadableDirectories = {{r + "/A/B", EACCES}};
        source.unstatableEntries = {{r + "/C/c", EIO}};
        SizeWalk walk(source);
        walk.Begin(r);
        RecordingSink sink;
        ASSERT_EQ(walk.Run(sink), WalkOutcome::kCompleted);
        EXPECT_EQ(sink.events,
                  (std::vector<std::string>{"found " + r + "/A", "found " + r + "/A/B",
                                            "unreadable " + r + "/A/B " + std::to_string(EACCES),
                                            "finished " + r + "/A/B", "finished " + r + "/A",
                                            "found " + r + "/C",
                                            "unstatable " + r + "/C/c " + std::to_string(EIO),
                                            "finished " + r + "/C", "finished " + r}));
        EXPECT_EQ(sink.finished.back().size, 11u);
        EXPECT_EQ(sink.finished.back().files, 3u);  // c still counts
    }
    {
        FailingSource source;
        source.unreadableDirectories = {{r, EACCES}};
        SizeWalk walk(source);
        walk.Begin(r);
        RecordingSink sink;
        ASSERT_EQ(walk.Run(sink), WalkOutcome::kCompleted);
        EXPECT_EQ(sink.events,
                  (std::vector<std::string>{"unreadable " + r + " " + std::to_string(EACCES),
                                            "finished " + r}));
    }
}

// Totals are 64-bit unsigned: they reach 2^64 - 1 exactly, and a sum that
// would pass it stops the walk with an error naming the directory instead of
// wrapping to a small number.
TEST(SizeWalk, TotalsPastTwoToTheSixtyFourAreAnError) {
    FixtureTree t;
    t.File("D1/a", 1);
    t.File("D1/b", 1);
    t.File("D2/c", 1);
    const std::string r = t.Root();
    const std::uint64_t half = std::uint64_t{1} << 63;
    struct Case {
        const char* what;
        std::map<std::string, std::uint64_t> sizes;
        std::string failsIn;  // empty: completes
    };
    const Case cases[] = {
        {"to the last value", {{r + "/D1/a", half}, {r + "/D1/b", half - 1}, {r + "/D2/c", 0}}, ""},
        {"in one directory", {{r + "/D1/a", half}, {r + "/D1/b", half}}, r + "/D1"},
        {"in the roll-up", {{r + "/D1/a", half}, {r + "/D2/c", half}}, r},
    };
    for (const Case& c : cases) {
        FailingSource source;
        source.sizes = c.sizes;
        SizeWalk walk(source);
        walk.Begin(r);
        RecordingSink sink;
        if (c.failsIn.empty()) {
            ASSERT_EQ(walk.Run(sink), WalkOutcome::kCompleted) << c.what;
            EXPECT_EQ(sink.finished.back().size, UINT64_MAX) << c.what;
            continue;
        }
        try {
            walk.Run(sink);
            ADD_FAILURE() << c.what << ": a wrapped total was taken for a result";
        } catch (const RunError& e) {
            EXPECT_EQ(e.Number(), error_numbers::kTotalTooLarge) << c.what;
            EXPECT_EQ(e.Description(),
                      "The total size passes 18,446,744,073,709,551,615 bytes: " + c.failsIn)
                << c.what;
        }
    }
}

TEST(SizeWalk, DeepChainNeedsNeitherManyDescriptorsNorShortPaths) {
    FixtureTree t;
    // 2,000 levels with paths far past PATH_MAX, under a descriptor limit well
    // below the depth.
    t.Chain("", 2000, "level-with-a-longish-name");
    t.File("f", 9);
    struct rlimit old {};
    getrlimit(RLIMIT_NOFILE, &old);
    struct rlimit low = old;
    low.rlim_cur = 256;
    setrlimit(RLIMIT_NOFILE, &low);
    RecordingSink sink;
    WalkOutcome outcome = Walk(t.Root(), sink);
    setrlimit(RLIMIT_NOFILE, &old);
    ASSERT_EQ(outcome, WalkOutcome::kCompleted);
    ASSERT_EQ(sink.finished.size(), 2001u);
    EXPECT_EQ(sink.finished.front().level, 2001u);
    EXPECT_GT(sink.finished.front().path.size(), 50000u);
    EXPECT_EQ(sink.finished.back().files, 1u);
    EXPECT_EQ(sink.closeFailures, 0);
}

// Short of descriptors (as under `ulimit -n 10`), a deep chain still opens
// each directory once: by name from its parent, kept open for its child,
// never again from the root, which made the walk's time grow with the square
// of its depth. Counted through the sources' seam, not timed.
TEST(SizeWalk, ShortOfDescriptorsEachLevelIsOpenedOnce) {
    FixtureTree t;
    t.Chain("", 1000, "d");
    t.File("f", 9);
    // The descriptors this process holds, as a shell's three streams are
    // for a program started under the limit.
    int open = 0;
    for (int fd = 0; fd < 4096; ++fd) open += fcntl(fd, F_GETFD) != -1 ? 1 : 0;
    const struct {
        const char* what;
        int limit;  // as `ulimit -n` gives a program that starts with three
        std::function<std::unique_ptr<ListingSource>(std::function<void(std::size_t)>)> make;
    } cases[] = {
        {"sequential at -n 10", 10,
         [](auto counter) {
             posix::SystemSourceOptions options;
             options.beforeReopen = counter;
             return posix::MakeSystemSource(options);
         }},
        {"read-ahead at -n 16", 16,
         [](auto counter) {
             ReadAheadLimits limits;
             limits.beforeReopen = counter;
             return MakeReadAheadSource(1, limits);
         }},
        {"as the command line chooses at -n 10", 10, [](auto) { return MakeListingSource(0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<std::uint64_t> reopened{0};
        struct rlimit old {};
        getrlimit(RLIMIT_NOFILE, &old);
        struct rlimit low = old;
        low.rlim_cur = static_cast<rlim_t>(c.limit - 3 + open);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
        RecordingSink sink;
        WalkOutcome outcome;
        {
            auto source = c.make([&](std::size_t n) { reopened += n; });
            SizeWalk walk(*source);
            walk.Begin(t.Root());
            outcome = walk.Run(sink);
        }
        setrlimit(RLIMIT_NOFILE, &old);
        ASSERT_EQ(outcome, WalkOutcome::kCompleted);
        EXPECT_EQ(sink.finished.size(), 1001u);
        EXPECT_EQ(sink.finished.back().files, 1u);
        EXPECT_EQ(sink.closeFailures, 0);
        // Before, about 500,000: each level opened again from the root.
        EXPECT_LE(reopened.load(), 1000u);
    }
}

TEST(SizeWalk, ThirtyThousandDirectoriesWalkToTheEnd) {
    FixtureTree t;
    for (int i = 0; i < 300; ++i) {
        std::string top = "t" + std::to_string(i);
        for (int j = 0; j < 99; ++j) t.Dir(top + "/s" + std::to_string(j));
    }
    RecordingSink sink;
    SizeWalk* walk = nullptr;
    ASSERT_EQ(Walk(t.Root(), sink, &walk), WalkOutcome::kCompleted);
    EXPECT_EQ(walk->DirectoryCount(), 30000u);
    EXPECT_EQ(sink.finished.back().slot, 1u);
    EXPECT_EQ(sink.found.back().slot, 30001u);
}

}  // namespace
}  // namespace tolvane
