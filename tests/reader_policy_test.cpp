#include "scan/reader_policy.h"

#include <gtest/gtest.h>

#include <vector>

namespace tolvane {
namespace {

TEST(ReaderPolicy, PlansFromTheUsersNumberOrTheStorage) {
    struct Case {
        unsigned requested;
        StorageKind storage;
        unsigned cores;
        unsigned readers, maxReaders;
    };
    const Case cases[] = {
        // --threads is obeyed, spinning disk or not, and never grown.
        {1, StorageKind::kSolidState, 8, 1, 1},
        {4, StorageKind::kRotational, 2, 4, 4},
        {64, StorageKind::kUnknown, 2, 64, 64},
        // A spinning disk: one reader.
        {0, StorageKind::kRotational, 2, 1, 1},
        {0, StorageKind::kRotational, 16, 1, 1},
        // Anything else: a reader per core and one for the walk's own core,
        // room to grow.
        {0, StorageKind::kSolidState, 2, 3, 32},
        {0, StorageKind::kNetwork, 2, 3, 32},
        {0, StorageKind::kUnknown, 4, 5, 64},
        {0, StorageKind::kSolidState, 1, 2, 32},
        {0, StorageKind::kSolidState, 0, 2, 32},
        {0, StorageKind::kSolidState, 64, 65, 128},
    };
    for (const Case& c : cases) {
        ReaderPlan plan = PlanReaders(c.requested, c.storage, c.cores);
        EXPECT_EQ(plan.readers, c.readers)
            << c.requested << " " << StorageKindName(c.storage) << " " << c.cores;
        EXPECT_EQ(plan.maxReaders, c.maxReaders)
            << c.requested << " " << StorageKindName(c.storage) << " " << c.cores;
    }
}

// Feeds windows of samples, each with `slept` of kWindow reads that slept,
// and checks the readers after each window.
TEST(ReaderPolicy, GrowsWhileReadsWaitAndShrinksWhenTheyStop) {
    struct Case {
        const char* what;
        unsigned initial, max;
        std::vector<unsigned> slept;
        std::vector<unsigned> active;
    };
    constexpr unsigned W = ReaderGovernor::kWindow;
    const Case cases[] = {
        {"a cold tree: doubles up to the limit", 2, 32, {W, W, W, W, W}, {4, 8, 16, 32, 32}},
        {"a limit that is no power of two", 2, 12, {W, W, W, W}, {4, 8, 12, 12}},
        {"half the reads waiting still grows", 2, 32, {W / 2, W / 2}, {4, 8}},
        {"the cached part: back to the start",
         2,
         32,
         {W, W, W, 0, 0, 0, 0},
         {4, 8, 16, 8, 4, 2, 2}},
        {"in between: holds", 2, 32, {W, W / 4, W / 4 - 1, W / 8 + 1}, {4, 4, 4, 4}},
        {"a few waits: shrinks", 2, 32, {W, W, W / 8}, {4, 8, 4}},
        {"a warm tree: never grows", 2, 32, {0, 1, 0, W / 8}, {2, 2, 2, 2}},
        {"no room: stays", 2, 2, {W, W}, {2, 2}},
    };
    for (const Case& c : cases) {
        ReaderGovernor g(c.initial, c.max);
        ASSERT_EQ(g.Active(), c.initial) << c.what;
        for (std::size_t w = 0; w < c.slept.size(); ++w) {
            for (unsigned i = 0; i < W; ++i) {
                // Within a window the count holds; only whole windows decide.
                if (i > 0) {
                    EXPECT_EQ(g.Active(), w == 0 ? c.initial : c.active[w - 1]) << c.what;
                }
                g.Sample(i < c.slept[w]);
            }
            EXPECT_EQ(g.Active(), c.active[w]) << c.what << ", window " << w;
        }
    }
}

// Quiet (callers then sample rarely) only at the starting count after a
// whole window without a sleeping read; one sleeping read ends it at once.
TEST(ReaderPolicy, IsQuietOnlyAtTheStartAfterAWindowWithoutWaits) {
    struct Case {
        const char* what;
        std::vector<unsigned> slept;  // per window
        std::vector<bool> quiet;      // after each window
    };
    constexpr unsigned W = ReaderGovernor::kWindow;
    const Case cases[] = {
        {"a cached tree", {0, 0}, {true, true}},
        {"a wait now and then keeps sampling", {0, 1, 0}, {true, false, true}},
        {"a cold tree", {W, W}, {false, false}},
        {"cold, then cached: once back at the start", {W, W, 0, 0}, {false, false, false, true}},
    };
    for (const Case& c : cases) {
        ReaderGovernor g(2, 32);
        EXPECT_FALSE(g.Quiet()) << c.what << ": before any window";
        for (std::size_t w = 0; w < c.slept.size(); ++w) {
            for (unsigned i = 0; i < W; ++i) g.Sample(i < c.slept[w]);
            EXPECT_EQ(g.Quiet(), c.quiet[w]) << c.what << ", window " << w;
        }
    }
    ReaderGovernor g(2, 32);
    for (unsigned i = 0; i < W; ++i) g.Sample(false);
    ASSERT_TRUE(g.Quiet());
    g.Sample(true);
    EXPECT_FALSE(g.Quiet()) << "a read that slept, mid-window";
}

}  // namespace
}  // namespace tolvane
