// The history of runs: runs read back exactly as their walks wrote their data
// files, only changes kept, and a file that survives every fault whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <tuple>

#include "compare/change_report.h"
#include "compare/data_file.h"
#include "history/history_database.h"
#include "history/run_times.h"
#include "run/walk_run.h"
#include "tests/fixture_tree.h"
#include "tests/quiet_host.h"

namespace tolvane {
namespace {

using testing::FixtureTree;
using testing::QuietHost;
using testing::ReadFile;

// Synthetic finishes every node in this unit, so readbacks with kBytes give back the totals passed
// to Synthetic unchanged.
const SizeUnit kBytes = ChooseSizeUnit(UnitChoice::kBytes);
constexpr std::int64_t kDay = 86400;
// 2026-12-01T03:00:00 UTC.
constexpr std::int64_t kFirstNight = 1796094000;

// Turns a data file into a path-ordered map, so that two data files compare equal whatever their
// record order.
std::map<std::string, std::uint64_t> Entries(const DataFile& data) {
    std::map<std::string, std::uint64_t> out;
    for (std::size_t i = 0; i < data.Size(); ++i) out[std::string(data.Path(i))] = data.Value(i);
    return out;
}

// The host is held by pointer so that its address stays fixed: WalkRun is given *host, and the
// tree the facts describe lives in the host for the later Record call.
struct Walked {
    RunFacts facts;
    std::unique_ptr<QuietHost> host;
};

// Walks `root` writing its data file to `csv` in `unit`, and gives the facts
// to record it with.
Walked Walk(const std::string& root, const std::string& csv, UnitChoice unit, std::int64_t when) {
    Walked w{{}, std::make_unique<QuietHost>()};
    w.host->settings.rootDirectory = root;
    w.host->settings.unit = unit;
    w.host->settings.writeDataFile = true;
    w.host->settings.dataFilePath = csv;
    WalkRun run(*w.host);
    // EXPECT instead of ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_EQ(run.Run(), RunOutcome::kCompleted);
    const DirectoryTree& tree = w.host->tree;
    // The facts come from the finished tree, not from the data file. Tag(0) and Shown(0) read the
    // root, and ended is set five seconds after started.
    w.facts.root = tree.Tag(0);
    w.facts.started = when;
    w.facts.ended = when + 5;
    w.facts.total = tree.Shown(0);
    w.facts.files = tree.Files(0);
    w.facts.directories = tree.Size();
    return w;
}

// A tree made in memory: each entry a path below the root ("" is the root)
// and its total, parents before children.
DirectoryTree Synthetic(const std::string& root,
                        const std::vector<std::pair<std::string, std::uint64_t>>& dirs) {
    // The root has slot 1, and each further entry takes the next number in input order. For
    // {{"",3},{"a",1},{"a/b",1}}, a gets slot 2 under slot 1, and a/b gets slot 3 under slot 2.
    DirectoryTree tree;
    tree.AddRoot(root);
    std::map<std::string, std::uint64_t> slots{{"", 1}};
    std::uint64_t next = 1;
    // dirs[0] is taken to be the root entry and is skipped here; its total is used only in the
    // finishing pass.
    for (std::size_t i = 1; i < dirs.size(); ++i) {
        const std::string& path = dirs[i].first;
        const std::size_t cut = path.rfind('/');
        const std::string parent = cut == std::string::npos ? "" : path.substr(0, cut);
        // slots.at throws if a parent is listed after its child, which is why the input must list
        // parents first.
        tree.AddChild(slots.at(parent), ++next,
                      path.substr(cut == std::string::npos ? 0 : cut + 1));
        slots[path] = next;
    }
    // Children finish before their parents.
    for (std::size_t i = dirs.size(); i-- > 0;)
        tree.FinishNode(slots.at(dirs[i].first), dirs[i].second, kBytes, false, false, 1);
    return tree;
}

// Unlike Walk, files is left at its default and started equals ended, since a synthetic tree has
// no walk to time.
RunFacts FactsOf(const DirectoryTree& tree, std::int64_t when) {
    RunFacts f;
    f.root = tree.Tag(0);
    f.started = when;
    f.ended = when;
    f.total = tree.Shown(0);
    f.directories = tree.Size();
    return f;
}

// Counts the states rows that a run wrote, which is how these tests check that only changes are
// stored. It uses its own connection, so it sees what was committed to the file.
std::int64_t StateRows(const std::string& db, std::int64_t run) {
    sqlite3* h = nullptr;
    sqlite3_open(db.c_str(), &h);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(h, "SELECT count(*) FROM states WHERE run=?", -1, &s, nullptr);
    sqlite3_bind_int64(s, 1, run);
    sqlite3_step(s);
    const std::int64_t n = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(h);
    return n;
}

// This is a void helper, so ASSERT returns from the helper and not from the test. An empty string
// runs nothing and succeeds, which the snapshot cases rely on when a step has no SQL.
void Sql(const std::string& db, const char* sql) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
    sqlite3_close(h);
}

// Runs the whole scenario in bytes and in KB, since ReadRun has to reproduce the data file in
// whichever unit it was written.
TEST(History, ThreeRunsReadBackAsTheirDataFilesAndKeepOnlyChanges) {
    for (const UnitChoice unit : {UnitChoice::kBytes, UnitChoice::kKB}) {
        FixtureTree t;
        const std::string root = t.Dir("tree");
        t.File("tree/grows/f", 10000);
        t.File("tree/shrinks/f", 50000);
        t.File("tree/goes/deep/f", 3000);
        t.File("tree/stays/a/f", 7000);
        t.File("tree/stays/b/f", 7000);
        const std::string db = t.Path("h.sqlite");
        const SizeUnit u = ChooseSizeUnit(unit);
        HistoryDatabase history(db, true);
        std::vector<std::int64_t> runs;
        for (int night = 0; night < 3; ++night) {
            // On night 1, grows gains a file, shrinks is cut from 50000 to 20000 bytes, goes and
            // goes/deep vanish, and new appears. Night 2 only adds new/deeper.
            if (night == 1) {
                t.File("tree/grows/g", 4000);
                truncate(t.Path("tree/shrinks/f").c_str(), 20000);
                testing::RemoveTree(t.Path("tree/goes"));
                t.File("tree/new/f", 900);
            }
            if (night == 2) t.File("tree/new/deeper/f", 100);
            const std::string csv = t.Path("run" + std::to_string(night) + ".csv");
            Walked w = Walk(root, csv, unit, kFirstNight + night * kDay);
            // The run is recorded from the tree the walk built, while the expected entries come
            // from the CSV that the same walk wrote.
            runs.push_back(history.Record(w.facts, w.host->tree));
            // Each run, read back at once, is exactly its data file.
            EXPECT_EQ(Entries(history.ReadRun(runs.back(), u)), Entries(DataFile::Read(csv)))
                << "night " << night;
        }
        // And still is after the later runs were written over it.
        for (int night = 0; night < 3; ++night) {
            const std::string csv = t.Path("run" + std::to_string(night) + ".csv");
            EXPECT_EQ(Entries(history.ReadRun(runs[night], u)), Entries(DataFile::Read(csv)));
        }
        // The first run holds all 8 directories; the second the root, grows,
        // shrinks, new (new), goes and goes/deep (gone); the third the root,
        // new and new/deeper. stays/ is never written again.
        EXPECT_EQ(StateRows(db, runs[0]), 8);
        EXPECT_EQ(StateRows(db, runs[1]), 6);
        EXPECT_EQ(StateRows(db, runs[2]), 3);
        EXPECT_EQ(history.IntegrityCheck(), "ok");
    }
}

TEST(History, RunsTrendAndRunAtOrBeforeAreExact) {
    FixtureTree t;
    const std::string db = t.Path("h.sqlite");
    HistoryDatabase history(db, true);
    // /r/a grows, /r/b goes on the second night and comes back on the third.
    const std::vector<std::vector<std::pair<std::string, std::uint64_t>>> nights = {
        {{"", 300}, {"a", 100}, {"b", 200}},
        {{"", 150}, {"a", 150}},
        {{"", 650}, {"a", 400}, {"b", 250}},
    };
    // The nights are one day apart starting at kFirstNight, and the RunAtOrBefore checks below
    // count from that.
    for (std::size_t n = 0; n < nights.size(); ++n) {
        const DirectoryTree tree = Synthetic("/r", nights[n]);
        history.Record(FactsOf(tree, kFirstNight + static_cast<std::int64_t>(n) * kDay), tree);
    }
    const auto runs = history.Runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].facts.started, kFirstNight + 2 * kDay);  // newest first
    EXPECT_EQ(runs[0].facts.total, 650u);
    EXPECT_EQ(runs[2].facts.total, 300u);

    struct Case {
        std::string path;
        std::vector<std::uint64_t> totals;
        std::vector<bool> present;
    };
    // points[i] matches night i, so Trend lists runs oldest first, while Runs lists them newest
    // first.
    for (const Case& c : std::vector<Case>{
             {"/r", {300, 150, 650}, {true, true, true}},
             {"/r/a", {100, 150, 400}, {true, true, true}},
             {"/r/b", {200, 0, 250}, {true, false, true}},
             {"/r/b/", {200, 0, 250}, {true, false, true}},
             {"/r/none", {0, 0, 0}, {false, false, false}},
         }) {
        const auto points = history.Trend(c.path);
        ASSERT_EQ(points.size(), 3u) << c.path;
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(points[i].total, c.totals[i]) << c.path << " " << i;
            EXPECT_EQ(points[i].present, c.present[i]) << c.path << " " << i;
        }
    }
    // A path under no recorded root has no runs to report, so Trend is empty instead of a row of
    // absences.
    EXPECT_TRUE(history.Trend("/elsewhere").empty());
    EXPECT_TRUE(history.Trend("/rr").empty());  // a name that starts like the root

    // The limit is inclusive: exactly the second night's start returns that run (150), and one
    // second earlier returns the first (300).
    EXPECT_EQ(history.RunAtOrBefore("/r", kFirstNight + kDay)->facts.total, 150u);
    EXPECT_EQ(history.RunAtOrBefore("/r", kFirstNight + kDay - 1)->facts.total, 300u);
    // Both a time before the first run and a root that was never recorded give an empty result.
    EXPECT_FALSE(history.RunAtOrBefore("/r", kFirstNight - 1));
    EXPECT_FALSE(history.RunAtOrBefore("/other", kFirstNight + 9 * kDay));
}

TEST(History, NamesOfAnyBytesAndTwoRootsInOneFile) {
    FixtureTree t;
    HistoryDatabase history(t.Path("h.sqlite"), true);
    // The length is given explicitly, so the name consists of exactly those bytes, the embedded
    // control bytes included.
    const std::string odd("line\nfeed \xff\xfe \"quoted\"\t\x01", 23);
    const DirectoryTree one = Synthetic("/r", {{"", 30}, {odd, 20}, {odd + "/x", 5}});
    // nested is recorded as a root of its own, which lies inside /r's tree, so the two roots
    // overlap.
    const DirectoryTree nested = Synthetic("/r/" + odd, {{"", 21}, {"x", 6}});
    const DirectoryTree other = Synthetic("/s", {{"", 7}, {"r", 7}});
    history.Record(FactsOf(one, kFirstNight), one);
    history.Record(FactsOf(nested, kFirstNight + 1), nested);
    history.Record(FactsOf(other, kFirstNight + 2), other);

    const auto runs = history.Runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(history.Runs(std::string_view("/s")).size(), 1u);
    EXPECT_EQ(history.Runs(std::string_view("/r/" + odd)).size(), 1u);
    // Runs is newest first, so runs[2] is the first record (/r) and runs[0] is the last (/s).
    EXPECT_EQ(Entries(history.ReadRun(runs[2].id, kBytes)),
              (std::map<std::string, std::uint64_t>{
                  {"/r", 30}, {"/r/" + odd, 20}, {"/r/" + odd + "/x", 5}}));
    EXPECT_EQ(Entries(history.ReadRun(runs[0].id, kBytes)),
              (std::map<std::string, std::uint64_t>{{"/s", 7}, {"/s/r", 7}}));
    // The closest root that holds a path answers for it.
    const auto trend = history.Trend("/r/" + odd + "/x");
    ASSERT_EQ(trend.size(), 1u);
    // 6 is nested's value for x, not the 5 that one has, and only one point comes back: the /r run
    // does not count for this path.
    EXPECT_EQ(trend[0].total, 6u);
    EXPECT_EQ(trend[0].run.facts.root, "/r/" + odd);
}

TEST(History, ForgettingKeepsLaterRunsWholeAndGivesSpaceBack) {
    FixtureTree t;
    const std::string db = t.Path("h.sqlite");
    HistoryDatabase history(db, true);
    // Five nights of /r with a directory that comes and goes, and /s once.
    std::vector<std::map<std::string, std::uint64_t>> expected;
    std::vector<std::int64_t> ids;
    for (int n = 0; n < 5; ++n) {
        // The root total changes each night (1000+n) and d0 to d9 grow by n, so every night has
        // changes. d10 to d199 stay the same throughout.
        std::vector<std::pair<std::string, std::uint64_t>> dirs{{"", 1000u + n}};
        for (int d = 0; d < 200; ++d)
            dirs.push_back(
                {"d" + std::to_string(d), static_cast<std::uint64_t>(d + (d < 10 ? n : 0))});
        // comes-and-goes exists on nights 0, 2 and 4.
        if (n % 2 == 0) dirs.push_back({"comes-and-goes", 9});
        const DirectoryTree tree = Synthetic("/r", dirs);
        ids.push_back(history.Record(FactsOf(tree, kFirstNight + n * kDay), tree));
        expected.push_back(Entries(DataFile::FromTree(tree)));
    }
    const DirectoryTree s = Synthetic("/s", {{"", 1}});
    history.Record(FactsOf(s, kFirstNight), s);
    const std::uint64_t before = history.FileBytes();

    // The cutoff is the start of night 3. The /r runs of nights 0 to 2 and the /s run, recorded at
    // kFirstNight, are older, which makes 4. Nights 3 and 4 must still read back in full,
    // including d10 to d199, which last changed on night 0.
    EXPECT_EQ(history.ForgetBefore(kFirstNight + 3 * kDay), 4u);  // three of /r, /s
    EXPECT_EQ(history.Runs().size(), 2u);
    for (int n = 3; n < 5; ++n) EXPECT_EQ(Entries(history.ReadRun(ids[n], kBytes)), expected[n]);
    // Of the remaining nights, only night 4 has comes-and-goes, yet Trend still gives one point
    // for each remaining /r run, present or not.
    EXPECT_EQ(history.Trend("/r/comes-and-goes").size(), 2u);
    EXPECT_EQ(history.IntegrityCheck(), "ok");
    // Forgetting has to shrink the file on disk, not only free space inside it.
    EXPECT_LT(history.FileBytes(), before);
    // A record after forgetting builds on what was kept.
    const DirectoryTree again = Synthetic("/r", {{"", 5}, {"d0", 5}});
    const std::int64_t last = history.Record(FactsOf(again, kFirstNight + 6 * kDay), again);
    EXPECT_EQ(Entries(history.ReadRun(last, kBytes)),
              (std::map<std::string, std::uint64_t>{{"/r", 5}, {"/r/d0", 5}}));

    // What is left now are nights 3 and 4 and the run recorded at day 6, all before day 100.
    EXPECT_EQ(history.ForgetBefore(kFirstNight + 100 * kDay), 3u);
    EXPECT_TRUE(history.Runs().empty());
}

TEST(History, WhatTheRunsBeforeLeftIsReadDuringTheWalkAndAgainWhenStale) {
    FixtureTree t;
    HistoryDatabase history(t.Path("h.sqlite"), true);
    const DirectoryTree one = Synthetic("/r", {{"", 3}, {"a", 1}, {"b", 2}});
    const DirectoryTree two = Synthetic("/r", {{"", 5}, {"a", 5}});
    // a as the first run had it: a stale read would take it as unchanged.
    const DirectoryTree three = Synthetic("/r", {{"", 5}, {"a", 1}, {"c", 4}});
    struct Case {
        const char* what;
        bool recordBetween;  // another record comes in after the read
    };
    for (const Case& c : {Case{"fresh", false}, Case{"stale", true}}) {
        history.Record(FactsOf(one, kFirstNight), one);
        // previous is read from /r's latest run and handed to the next Record. In the stale case,
        // another run is recorded between the read and its use.
        auto previous = history.ReadPrevious("/r");
        if (c.recordBetween) history.Record(FactsOf(two, kFirstNight + 1), two);
        const std::int64_t id =
            history.Record(FactsOf(three, kFirstNight + 2), three, previous.get());
        EXPECT_EQ(Entries(history.ReadRun(id, kBytes)), Entries(DataFile::FromTree(three)))
            << c.what;
        // What the next run builds on is right too.
        const std::int64_t next = history.Record(FactsOf(one, kFirstNight + 3), one);
        EXPECT_EQ(Entries(history.ReadRun(next, kBytes)), Entries(DataFile::FromTree(one)))
            << c.what;
    }
    auto none = history.ReadPrevious("/never");
    // For a root that was never recorded, ReadPrevious still returns an object, whose root is 0.
    EXPECT_EQ(none->root, 0);
}

// Returns -1 when the statement yields no row, so a failed or empty query shows up as a value no
// count can take.
std::int64_t SingleValue(const std::string& db, const char* sql) {
    sqlite3* h = nullptr;
    sqlite3_open(db.c_str(), &h);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(h, sql, -1, &s, nullptr);
    const std::int64_t v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_finalize(s);
    sqlite3_close(h);
    return v;
}

TEST(History, DirectoriesThatComeBackKeepTheirPathsAndTheirTrend) {
    // A few come back (each looked up by name) and many (their directory
    // read once); below a directory that came back, one that is new.
    for (const int count : {2, 12}) {
        FixtureTree t;
        const std::string db = t.Path("h.sqlite");
        HistoryDatabase history(db, true);
        auto nightOf = [&](bool there) {
            std::vector<std::pair<std::string, std::uint64_t>> dirs{
                {"", there ? 2000u : 1000u}, {"keep", 10}, {"keep/inner", 10}};
            for (int i = 0; i < count; ++i) {
                const std::string name = "back" + std::to_string(i);
                if (there) dirs.push_back({name, static_cast<std::uint64_t>(i + 1)});
            }
            return Synthetic("/r", dirs);
        };
        // The nights go with, without, then with again, so every backN vanishes and then returns.
        const std::vector<DirectoryTree> nights = {nightOf(true), nightOf(false), nightOf(true)};
        std::vector<std::int64_t> ids;
        for (std::size_t n = 0; n < nights.size(); ++n) {
            ids.push_back(history.Record(
                FactsOf(nights[n], kFirstNight + static_cast<std::int64_t>(n) * kDay), nights[n]));
            EXPECT_EQ(Entries(history.ReadRun(ids.back(), kBytes)),
                      Entries(DataFile::FromTree(nights[n])))
                << count << " night " << n;
        }
        // paths holds one row per distinct directory ever seen: the root, keep, keep/inner and
        // each backN. A returning directory reuses its row instead of adding one, so for a count
        // of 12 there are 15 rows.
        EXPECT_EQ(SingleValue(db, "SELECT count(*) FROM paths"), 3 + count) << count;
        for (int i = 0; i < count; ++i) {
            const auto points = history.Trend("/r/back" + std::to_string(i));
            ASSERT_EQ(points.size(), 3u);
            EXPECT_TRUE(points[0].present && !points[1].present && points[2].present) << count;
            // points[2] is the third night, on which backN had a total of i+1.
            EXPECT_EQ(points[2].total, static_cast<std::uint64_t>(i + 1));
        }
        // The third night wrote the root and those that came back, nothing of
        // what stayed.
        EXPECT_EQ(StateRows(db, ids[2]), 1 + count) << count;
    }
}

TEST(History, ComparingTwoRunsEqualsComparingTheirDataFiles) {
    FixtureTree t;
    HistoryDatabase history(t.Path("h.sqlite"), true);
    // Growth, shrinking, a subtree gone and back, one new below one gone,
    // and equal totals that tie.
    const std::vector<std::vector<std::pair<std::string, std::uint64_t>>> nights = {
        {{"", 5000}, {"a", 1000}, {"a/x", 600}, {"b", 3000}, {"b/y", 100}, {"b/y/z", 50}},
        {{"", 6000}, {"a", 4000}, {"a/x", 600}, {"c", 900}, {"c/d", 900}, {"e", 100}},
        {{"", 7000}, {"a", 1000}, {"b", 3500}, {"b/y", 100}, {"b/w", 100}, {"e", 100}},
    };
    std::vector<std::int64_t> ids;
    for (std::size_t n = 0; n < nights.size(); ++n) {
        const DirectoryTree tree = Synthetic("/r", nights[n]);
        ids.push_back(
            history.Record(FactsOf(tree, kFirstNight + static_cast<std::int64_t>(n) * kDay), tree));
    }
    // Flattens a list into tuples so that gtest compares path, now and then together and prints
    // them on failure.
    auto rows = [](const std::vector<ChangedDirectory>& v) {
        std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>> out;
        for (const auto& d : v) out.emplace_back(d.path, d.now, d.then);
        return out;
    };
    for (const UnitChoice unit : {UnitChoice::kBytes, UnitChoice::kKB}) {
        const SizeUnit u = ChooseSizeUnit(unit);
        // Covers every ordered pair of runs, including a run against itself and older against
        // newer, in both units and with top at 1 and 20, so the truncated lists are checked as
        // well as the counts.
        for (const std::int64_t now : ids) {
            for (const std::int64_t then : ids) {
                for (const std::size_t top : {std::size_t{1}, std::size_t{20}}) {
                    // The reference is the data-file comparison over full readbacks, and
                    // CompareRuns must match it field by field.
                    const ChangeReport want =
                        CompareDataFiles(history.ReadRun(now, u), history.ReadRun(then, u), top);
                    const ChangeReport got = history.CompareRuns(now, then, u, top);
                    const std::string at = std::to_string(now) + " against " +
                                           std::to_string(then) + " top " + std::to_string(top);
                    EXPECT_EQ(rows(got.changed), rows(want.changed)) << at;
                    EXPECT_EQ(rows(got.added), rows(want.added)) << at;
                    EXPECT_EQ(rows(got.gone), rows(want.gone)) << at;
                    EXPECT_EQ(got.changedCount, want.changedCount) << at;
                    EXPECT_EQ(got.addedCount, want.addedCount) << at;
                    EXPECT_EQ(got.goneCount, want.goneCount) << at;
                    EXPECT_EQ(got.commonCount, want.commonCount) << at;
                    // total is a single ChangedDirectory, wrapped in a list so that rows can
                    // compare it.
                    EXPECT_EQ(rows({got.total}), rows({want.total})) << at;
                    EXPECT_EQ(got.sameRoot, want.sameRoot) << at;
                }
            }
        }
    }
}

TEST(History, ASnapshotDamagedOrBehindIsRebuiltFromTheRows) {
    struct Case {
        const char* what;
        const char* afterFirst;   // SQL run after the first record
        const char* afterSecond;  // and after the second
    };
    for (const Case& c : {
             // Each case spoils the snapshot after the second record or puts the first run's
             // snapshot back. The third record must then build on the states rows and not on that
             // snapshot.
             Case{"damaged", "", "UPDATE snapshots SET data = x'0105ff'"},
             Case{"cut short", "", "UPDATE snapshots SET data = substr(data, 1, 20)"},
             Case{"missing", "", "DELETE FROM snapshots"},
             // The first run's snapshot put back: it says what was, not what is.
             Case{"behind", "CREATE TABLE kept AS SELECT * FROM snapshots",
                  "DELETE FROM snapshots; INSERT INTO snapshots SELECT * FROM kept"},
         }) {
        FixtureTree t;
        const std::string db = t.Path("h.sqlite");
        const DirectoryTree one = Synthetic("/r", {{"", 30}, {"a", 10}, {"a/b", 10}, {"c", 20}});
        const DirectoryTree two = Synthetic("/r", {{"", 40}, {"a", 10}, {"a/b", 10}, {"d", 30}});
        {
            // Each HistoryDatabase is closed at the end of its block, so the raw Sql edits act on
            // a file that no connection of the test holds.
            HistoryDatabase history(db, true);
            history.Record(FactsOf(one, kFirstNight), one);
        }
        Sql(db, c.afterFirst);
        {
            HistoryDatabase history(db, false);
            history.Record(FactsOf(two, kFirstNight + kDay), two);
        }
        Sql(db, c.afterSecond);
        HistoryDatabase history(db, false);
        const std::int64_t id = history.Record(FactsOf(one, kFirstNight + 2 * kDay), one);
        EXPECT_EQ(Entries(history.ReadRun(id, kBytes)), Entries(DataFile::FromTree(one))) << c.what;
        // Only the changes: the root, c back and d gone.
        EXPECT_EQ(StateRows(db, id), 3) << c.what;
        // And the snapshot written with it is sound again.
        const std::int64_t next = history.Record(FactsOf(two, kFirstNight + 3 * kDay), two);
        EXPECT_EQ(Entries(history.ReadRun(next, kBytes)), Entries(DataFile::FromTree(two)))
            << c.what;
        // The fourth record is two again: the root, c gone and d back, which is also three rows.
        // That count holds only if the snapshot written with the third record is correct.
        EXPECT_EQ(StateRows(db, next), 3) << c.what;
    }
}

TEST(History, AnOlderFileIsUpgradedInOneTransaction) {
    // A file of version 1: the same tables but no snapshots, runs recorded.
    auto makeOlder = [](const std::string& db, const std::vector<DirectoryTree>& nights) {
        {
            HistoryDatabase h(db, true);
            for (std::size_t n = 0; n < nights.size(); ++n)
                h.Record(FactsOf(nights[n], kFirstNight + static_cast<std::int64_t>(n) * kDay),
                         nights[n]);
        }
        // Dropping snapshots and setting user_version to 1 imitates a file of that version. The
        // checkpoint truncates the write-ahead log, so the edits are in the main file before it is
        // reopened.
        Sql(db, "DROP TABLE snapshots; PRAGMA user_version=1; PRAGMA wal_checkpoint(TRUNCATE)");
    };
    const std::vector<DirectoryTree> nights = {
        Synthetic("/r", {{"", 30}, {"a", 10}, {"a/b", 10}, {"c", 20}}),
        Synthetic("/r", {{"", 25}, {"a", 10}, {"a/b", 10}, {"d", 15}}),
    };
    const DirectoryTree later = Synthetic("/r", {{"", 40}, {"a", 10}, {"a/b", 10}, {"c", 30}});
    {
        FixtureTree t;
        const std::string db = t.Path("h.sqlite");
        makeOlder(db, nights);
        HistoryDatabase history(db, false);
        // Opening alone upgrades the file: the version is current before anything is recorded.
        EXPECT_EQ(SingleValue(db, "PRAGMA user_version"), HistoryDatabase::kSchemaVersion);
        const std::int64_t id = history.Record(FactsOf(later, kFirstNight + 5 * kDay), later);
        EXPECT_EQ(Entries(history.ReadRun(id, kBytes)), Entries(DataFile::FromTree(later)));
        // Built on the rows before: the root, c (back) and d (gone).
        EXPECT_EQ(StateRows(db, id), 3);
        EXPECT_EQ(history.IntegrityCheck(), "ok");
    }
    {
        // An upgrade that cannot finish leaves the file at its version.
        FixtureTree t;
        const std::string db = t.Path("h.sqlite");
        makeOlder(db, nights);
        // A snapshots table that already exists, with the single column x, makes the upgrade fail
        // partway. The version stays at 1, so the whole upgrade was rolled back.
        Sql(db, "CREATE TABLE snapshots(x); PRAGMA wal_checkpoint(TRUNCATE)");
        EXPECT_THROW(HistoryDatabase(db, false), HistoryError);
        EXPECT_EQ(SingleValue(db, "PRAGMA user_version"), 1);
    }
}

TEST(RunTimes, WhenNamesTheLatestMomentItCovers) {
    // RunTimeText and the date forms depend on the local zone, so TZ is fixed to UTC to make the
    // expected strings hold.
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(RunTimeText(kFirstNight), "2026-12-01T03:00:00");
    const std::int64_t now = kFirstNight + 10 * kDay;
    EXPECT_EQ(WhenLimit("2026-12-01T03:00:00", now), kFirstNight);
    // A bare date covers its whole day. kFirstNight minus 3 hours is that day's midnight, and
    // adding one day less one second gives 23:59:59.
    EXPECT_EQ(WhenLimit("2026-12-01", now), kFirstNight - 3 * 3600 + kDay - 1);
    EXPECT_EQ(WhenLimit("7d", now), now - 7 * kDay);
    EXPECT_EQ(WhenLimit("2w", now), now - 14 * kDay);
    // A month counts as 30 days, not as a calendar month.
    EXPECT_EQ(WhenLimit("1m", now), now - 30 * kDay);  // 11 December to 11 November
    EXPECT_EQ(DateStart("2026-12-01"), kFirstNight - 3 * 3600);
    // These are refused: empty text, a number or a unit alone, an unknown unit, impossible dates
    // and times, a space in place of T, and a negative span.
    for (const char* bad : {"", "7", "d", "7y", "2026-13-01", "2026-02-30", "2026-12-01T25:00:00",
                            "2026-12-01 03:00:00", "-7d"})
        EXPECT_FALSE(WhenLimit(bad, now)) << bad;
}

// A record killed at each point leaves the earlier run whole, the file sound
// and no trace of itself.
TEST(HistoryFaults, ARecordKilledAnywhereLeavesEarlierRunsWhole) {
    const DirectoryTree first = Synthetic("/r", {{"", 10}, {"a", 4}, {"b", 6}});
    std::vector<std::pair<std::string, std::uint64_t>> bigger{{"", 99}};
    // 3000 new directories give the second record many rows to write around each named point.
    for (int d = 0; d < 3000; ++d) bigger.push_back({"n" + std::to_string(d), 1});
    const DirectoryTree second = Synthetic("/r", bigger);
    // These are the names Record passes to its hook. Killing the process at each one checks that
    // nothing partial survives.
    for (const char* point : {"begun", "paths", "states", "gone", "commit"}) {
        FixtureTree t;
        const std::string db = t.Path("h.sqlite");
        std::map<std::string, std::uint64_t> before;
        {
            HistoryDatabase history(db, true);
            before = Entries(
                history.ReadRun(history.Record(FactsOf(first, kFirstNight), first), kBytes));
        }
        const pid_t child = fork();
        if (child == 0) {
            // The hook is set only in the child, and SIGKILL stops it without any destructor,
            // catch or rollback in the program running.
            HistoryDatabase::SetRecordHook([&](std::string_view at) {
                if (at == point) raise(SIGKILL);
            });
            HistoryDatabase history(db, true);
            history.Record(FactsOf(second, kFirstNight + kDay), second);
            // This line is reached only if the point was never hit, and the assert below then
            // fails, because the child must die by the signal.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << point;
        HistoryDatabase history(db, false);
        EXPECT_EQ(history.IntegrityCheck(), "ok") << point;
        const auto runs = history.Runs();
        // The killed record must leave no run behind, only the first one.
        ASSERT_EQ(runs.size(), 1u) << point;
        EXPECT_EQ(Entries(history.ReadRun(runs[0].id, kBytes)), before) << point;
        // The next record goes on from the earlier run.
        const std::int64_t id = history.Record(FactsOf(second, kFirstNight + kDay), second);
        EXPECT_EQ(Entries(history.ReadRun(id, kBytes)), Entries(DataFile::FromTree(second)));
    }
}

TEST(HistoryFaults, TwoRecordersAtOnceBothSucceed) {
    FixtureTree t;
    const std::string db = t.Path("h.sqlite");  // not there yet: both make it
    std::vector<std::pair<std::string, std::uint64_t>> dirs{{"", 5}};
    for (int d = 0; d < 2000; ++d) dirs.push_back({"d" + std::to_string(d), 1});
    const DirectoryTree tree = Synthetic("/r", dirs);
    std::vector<pid_t> children;
    for (int c = 0; c < 2; ++c) {
        const pid_t child = fork();
        if (child == 0) {
            try {
                HistoryDatabase history(db, true);
                // Both children record the same tree five times over the same span of time, so
                // each must wait out the other's writes instead of failing.
                for (int n = 0; n < 5; ++n) history.Record(FactsOf(tree, kFirstNight + n), tree);
            } catch (const HistoryError& e) {
                std::fprintf(stderr, "recorder %d: %s\n", c, e.what());
                _exit(1);
            }
            _exit(0);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    HistoryDatabase history(db, false);
    // Two recorders times five runs each.
    EXPECT_EQ(history.Runs().size(), 10u);
    EXPECT_EQ(history.IntegrityCheck(), "ok");
    for (const RememberedRun& r : history.Runs())
        EXPECT_EQ(Entries(history.ReadRun(r.id, kBytes)), Entries(DataFile::FromTree(tree)));
}

TEST(HistoryFaults, FilesThatAreNotAUsableHistoryAreRefusedAndLeftAsTheyWere) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"text", [](const std::string& p) { std::ofstream(p) << "a,b\r\n1,2\r\n"; },
         "not a history database"},
        {"another program's database",
         [](const std::string& p) {
             Sql(p, "CREATE TABLE notes(text); INSERT INTO notes VALUES(1)");
         },
         "not a history database"},
        {"a newer history",
         [](const std::string& p) {
             { HistoryDatabase h(p, true); }
             // Checkpointing first moves the log into the file, so the version set next is the one
             // a later open reads.
             const std::string newer = "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA user_version=" +
                                       std::to_string(HistoryDatabase::kSchemaVersion + 1);
             Sql(p, newer.c_str());
         },
         "written by a newer Tolvane"},
    };
    for (const Case& c : cases) {
        FixtureTree t;
        const std::string db = t.Path("h.sqlite");
        c.make(db);
        // The bytes are taken before the open attempt. The checks after it require the file to be
        // unchanged and no other file to be left beside it.
        const std::string bytes = ReadFile(db);
        try {
            HistoryDatabase history(db, true);
            ADD_FAILURE() << c.what << " was opened";
        } catch (const HistoryError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.what << ": " << e.what();
        }
        EXPECT_EQ(ReadFile(db), bytes) << c.what;
        EXPECT_EQ(testing::NamesIn(t.Root()), std::set<std::string>{"h.sqlite"}) << c.what;
    }
}

TEST(HistoryFaults, ALockHeldPastTheTimeoutIsAnErrorAndChangesNothing) {
    FixtureTree t;
    const std::string db = t.Path("h.sqlite");
    const DirectoryTree tree = Synthetic("/r", {{"", 5}, {"a", 5}});
    // The third argument is the lock timeout, kept short so that the held lock fails the record
    // quickly instead of blocking the test.
    HistoryDatabase history(db, true, 50);
    history.Record(FactsOf(tree, kFirstNight), tree);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock on a second connection and holds it until the ROLLBACK
    // below.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    try {
        history.Record(FactsOf(tree, kFirstNight + 1), tree);
        ADD_FAILURE() << "recorded through a lock";
    } catch (const HistoryError& e) {
        EXPECT_NE(std::string(e.what()).find("locked"), std::string::npos) << e.what();
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The refused record left nothing behind, and the same object records again once the lock is
    // gone.
    EXPECT_EQ(history.Runs().size(), 1u);
    history.Record(FactsOf(tree, kFirstNight + 2), tree);
    EXPECT_EQ(history.Runs().size(), 2u);
}

TEST(HistoryFaults, AFullDiskIsAnErrorAndEarlierRunsStay) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    FixtureTree t;
    const std::string dir = t.Dir("small");
    // A 256k tmpfs gives a disk that fills quickly. Mounting needs root and may still fail, so
    // both cases skip instead of failing.
    if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "no tmpfs could be mounted";
    const std::string db = dir + "/h.sqlite";
    // The outcome is "ok" only if the big record failed with the full-disk message and, after
    // reopening, exactly the first run remains and passes the integrity check.
    const std::string outcome = testing::InChild([&] {
        const DirectoryTree small = Synthetic("/r", {{"", 5}, {"a", 5}});
        std::vector<std::pair<std::string, std::uint64_t>> dirs{{"", 5}};
        for (int d = 0; d < 20000; ++d)
            dirs.push_back({"a rather long directory name " + std::to_string(d), 1});
        const DirectoryTree big = Synthetic("/r", dirs);
        HistoryDatabase history(db, true);
        history.Record(FactsOf(small, kFirstNight), small);
        try {
            history.Record(FactsOf(big, kFirstNight + 1), big);
            return std::string("recorded on a full disk");
        } catch (const HistoryError& e) {
            std::string text = e.what();
            if (text.find("the disk is full") == std::string::npos) return text;
        }
        HistoryDatabase again(db, false);
        if (again.Runs().size() != 1) return std::string("the earlier run went");
        return again.IntegrityCheck();
    });
    // Unmounted before the FixtureTree removes its root, which still contains the mount point.
    umount(dir.c_str());
    EXPECT_EQ(outcome, "ok");
}

TEST(HistoryFaults, AReadOnlyDirectoryIsAnError) {
    FixtureTree t;
    const std::string dir = t.Dir("ro");
    const std::string db = dir + "/h.sqlite";
    {
        HistoryDatabase history(db, true);
        const DirectoryTree tree = Synthetic("/r", {{"", 5}});
        history.Record(FactsOf(tree, kFirstNight), tree);
    }
    // The file and its directory are made read-only. The child drops root, because permission
    // modes do not bind root.
    chmod(db.c_str(), 0444);
    chmod(dir.c_str(), 0555);
    const std::string bytes = ReadFile(db);
    const std::string outcome = testing::InChild(
        [&] {
            std::string said;
            for (const std::string& path : {db, dir + "/new.sqlite"}) {
                try {
                    HistoryDatabase history(path, true);
                    const DirectoryTree tree = Synthetic("/r", {{"", 6}});
                    history.Record(FactsOf(tree, kFirstNight + 1), tree);
                    said += "recorded;";
                } catch (const HistoryError& e) {
                    said += std::string(e.what()).find("cannot be written") != std::string::npos
                                ? "refused;"
                                : std::string(e.what()) + ";";
                }
            }
            return said;
        },
        true);
    // Write permission on the directory is restored so that the FixtureTree can remove what is
    // inside it.
    chmod(dir.c_str(), 0755);
    // Both the existing file and a new file in the directory must be refused with the "cannot be
    // written" message.
    EXPECT_EQ(outcome, "refused;refused;");
    // The refused open must leave the existing file unchanged.
    EXPECT_EQ(ReadFile(db), bytes);
}

}  // namespace
}  // namespace tolvane
