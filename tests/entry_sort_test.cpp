#include "listing/entry_sort.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace tolvane {
namespace {

constexpr std::int64_t kDir = -1;

// Rows 1..n from keys (kDir is the directory marker); names are the row's
// original position, so equal keys can be told apart.
std::vector<EntryRow> Table(const std::vector<std::int64_t>& keys) {
    std::vector<EntryRow> t(1);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EntryRow r;
        r.key.isDirectory = keys[i] == kDir;
        r.key.size = keys[i] == kDir ? 0 : static_cast<std::uint64_t>(keys[i]);
        r.name = static_cast<std::uint32_t>(i + 1);
        t.push_back(r);
    }
    return t;
}

std::vector<std::uint32_t> Names(const std::vector<EntryRow>& t) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 1; i < t.size(); ++i) out.push_back(t[i].name);
    return out;
}

TEST(SortEntries, FollowsTheFixedStepsForEqualKeys) {
    struct Case {
        std::vector<std::int64_t> keys;
        std::vector<std::uint32_t> order;  // original positions after the sort
    };
    const Case cases[] = {
        {{}, {}},
        {{5}, {1}},
        {{5, kDir, 7, 1}, {4, 1, 3, 2}},  // 1, 5, 7, <DIR>
        {{kDir, kDir, 4}, {3, 2, 1}},     // c, b, a
        {{2, 2}, {2, 1}},
        {{kDir, kDir, kDir, kDir}, {3, 4, 1, 2}},
        {{3, 1, 2}, {2, 3, 1}},
    };
    for (const auto& c : cases) {
        auto t = Table(c.keys);
        SortEntries(t, 1, static_cast<std::int64_t>(c.keys.size()));
        EXPECT_EQ(Names(t), c.order);
    }
}

TEST(SortEntries, PivotIsTheMidpointRoundedToEven) {
    // Rows 2..5 sort around row 4: with keys that make the pivot visible, a
    // different midpoint would give a different arrangement of equal keys.
    auto t = Table({9, 1, 1, 2, 1, 9});
    SortEntries(t, 2, 5);
    EXPECT_EQ(t[1].name, 1u);
    EXPECT_EQ(t[6].name, 6u);
    std::vector<std::uint64_t> sizes;
    for (int i = 2; i <= 5; ++i) sizes.push_back(t[i].key.size);
    EXPECT_EQ(sizes, (std::vector<std::uint64_t>{1, 1, 1, 2}));

    // Whole tables where the row the pivot is taken from decides where equal
    // keys end: a midpoint rounded down or up gives another order.
    struct Case {
        std::vector<std::int64_t> keys;
        std::vector<std::uint32_t> order;
    };
    const Case cases[] = {
        {{2, kDir, 1, kDir, 2}, {3, 1, 5, 4, 2}},  // rounded down: 3, 5, 1, 2, 4
        {{1, kDir, 2, 2}, {1, 3, 4, 2}},           // rounded up: 1, 4, 3, 2
    };
    for (const auto& c : cases) {
        auto table = Table(c.keys);
        SortEntries(table, 1, static_cast<std::int64_t>(c.keys.size()));
        EXPECT_EQ(Names(table), c.order);
    }
}

bool SortedByKey(const std::vector<EntryRow>& t) {
    return std::is_sorted(t.begin() + 1, t.end(),
                          [](const EntryRow& a, const EntryRow& b) { return a.key < b.key; });
}

// Runs the sort on a thread with a small stack: a sort that recursed once per
// row on an uneven partition would overflow it.
void SortOnSmallStack(std::vector<EntryRow>& t) {
    struct Job {
        std::vector<EntryRow>* table;
    } job{&t};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    auto body = [](void* p) -> void* {
        auto* j = static_cast<Job*>(p);
        SortEntries(*j->table, 1, static_cast<std::int64_t>(j->table->size()) - 1);
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, body, &job), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

TEST(SortEntries, SortsLargeAndAdversarialTablesWithoutDeepRecursion) {
    std::mt19937_64 rng(7);
    const std::size_t n = 200000;
    std::vector<std::int64_t> random(n), equal(n, 0), dirs(n, kDir), ascending(n);
    for (auto& k : random) k = static_cast<std::int64_t>(rng() % 1000);
    for (std::size_t i = 0; i < n; ++i) ascending[i] = static_cast<std::int64_t>(i);
    // Rising then falling: the middle row holds the largest key, so every
    // partition splits off a single row (and the fixed steps take quadratic
    // time, hence the smaller table).
    std::vector<std::int64_t> organ(40000);
    for (std::size_t i = 0; i < organ.size(); ++i) {
        organ[i] = static_cast<std::int64_t>(i < organ.size() / 2 ? i : organ.size() - i);
    }
    for (auto* v : {&random, &equal, &dirs, &ascending, &organ}) {
        auto t = Table(*v);
        SortOnSmallStack(t);
        EXPECT_TRUE(SortedByKey(t));
    }
}

TEST(EntryKey, FilesBeforeDirectoriesAndBySize) {
    EntryKey dir{true, 0}, small{false, 1}, huge{false, std::uint64_t{1} << 40};
    EXPECT_TRUE(small < huge);
    EXPECT_TRUE(huge < dir);
    EXPECT_FALSE(dir < dir);
    EXPECT_FALSE(dir < small);
}

}  // namespace
}  // namespace tolvane
