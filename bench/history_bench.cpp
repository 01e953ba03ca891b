// The history over a simulated year: 365 nightly runs of a made-up tree
// (about 100,000 directories), 1 % of its directories changing size each
// night and a few coming and going, written straight through the history
// layer. Prints the time of each kind of record, the file's size, and the
// time of a trend and of comparing two runs (read back as two data files, and
// in one pass as --since --until does).
// Usage: history_bench DB [NIGHTS] [LEAVES_PER_BRANCH]
//   history_bench DB 365 40: the simulated year of 100,000 directories;
//   history_bench DB 3 400: a tree of a million directories.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "compare/change_report.h"
#include "history/history_database.h"

namespace {

using namespace tolvane;

// root → 50 → 50 each → `leaves` each: each directory's own bytes, and
// whether it is there tonight.
struct MadeUpTree {
    std::vector<std::uint32_t> parent;
    std::vector<std::string> name;
    std::vector<std::uint64_t> own;
    std::vector<bool> there;
};

MadeUpTree MakeTree(int leaves, std::mt19937_64& random) {
    MadeUpTree t;
    auto add = [&](std::uint32_t p, std::string n) {
        t.parent.push_back(p);
        t.name.push_back(std::move(n));
        t.own.push_back(random() % 100000000);
        t.there.push_back(true);
    };
    add(UINT32_MAX, "/year");
    for (int a = 0; a < 50; ++a) add(0, "branch" + std::to_string(a));
    for (std::uint32_t a = 1; a <= 50; ++a)
        for (int b = 0; b < 50; ++b) add(a, "twig" + std::to_string(b));
    const auto twigs = static_cast<std::uint32_t>(t.parent.size());
    for (std::uint32_t w = 51; w < twigs; ++w)
        for (int c = 0; c < leaves; ++c) add(w, "leaf directory " + std::to_string(c));
    return t;
}

// The tree as a walk would have left it: parents before children, totals
// rolled up.
DirectoryTree Build(const MadeUpTree& t) {
    const SizeUnit bytes = ChooseSizeUnit(UnitChoice::kBytes);
    std::vector<std::uint64_t> total(t.own.size(), 0), slot(t.own.size(), 0);
    for (std::size_t i = t.own.size(); i-- > 0;) {
        if (!t.there[i]) continue;
        total[i] += t.own[i];
        if (t.parent[i] != UINT32_MAX) total[t.parent[i]] += total[i];
    }
    // A walk meets directories depth first: each below the one it is in.
    std::vector<std::vector<std::uint32_t>> children(t.own.size());
    for (std::uint32_t i = 1; i < t.own.size(); ++i)
        if (t.there[i]) children[t.parent[i]].push_back(i);
    DirectoryTree tree;
    tree.AddRoot(t.name[0]);
    slot[0] = 1;
    std::uint64_t next = 1;
    std::vector<std::uint32_t> stack(children[0].rbegin(), children[0].rend());
    while (!stack.empty()) {
        const std::uint32_t i = stack.back();
        stack.pop_back();
        tree.AddChild(slot[t.parent[i]], ++next, t.name[i]);
        slot[i] = next;
        stack.insert(stack.end(), children[i].rbegin(), children[i].rend());
    }
    // Each finishes before its parent: deepest slots first.
    std::vector<std::uint32_t> bySlot(next + 1, 0);
    for (std::uint32_t i = 0; i < t.own.size(); ++i)
        if (slot[i] != 0) bySlot[slot[i]] = i;
    for (std::uint64_t s = next; s >= 1; --s)
        tree.FinishNode(s, total[bySlot[s]], bytes, false, false, 1);
    return tree;
}

std::uint64_t FileSize(const std::string& path) {
    std::uint64_t bytes = 0;
    for (const std::string& f : {path, path + "-wal"}) {
        struct stat st {};
        if (stat(f.c_str(), &st) == 0) bytes += static_cast<std::uint64_t>(st.st_size);
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: history_bench DB [NIGHTS] [LEAVES_PER_BRANCH]\n");
        return 2;
    }
    const std::string db = argv[1];
    const int nights = argc > 2 ? std::atoi(argv[2]) : 365;
    const int leaves = argc > 3 ? std::atoi(argv[3]) : 40;
    unlink(db.c_str());
    unlink((db + "-wal").c_str());
    unlink((db + "-shm").c_str());
    std::mt19937_64 random(20261214);
    MadeUpTree t = MakeTree(leaves, random);
    const std::size_t leafFrom = 1 + 50 + 50 * 50;
    std::printf("directories: %zu, nights: %d\n", t.own.size(), nights);
    const std::int64_t first = 1764558000;  // 2025-12-01T03:00:00 UTC
    double firstRecord = 0, later = 0, slowest = 0;
    std::uint64_t afterFirst = 0;
    {
        HistoryDatabase history(db, true);
        for (int n = 0; n < nights; ++n) {
            if (n > 0) {
                // 1 % of the directories change size; one in a thousand (a
                // leaf, so the tree keeps its size) goes or comes back.
                for (std::size_t c = 0; c < t.own.size() / 100; ++c)
                    t.own[1 + random() % (t.own.size() - 1)] += random() % 1000000;
                for (std::size_t c = 0; c < t.own.size() / 1000; ++c) {
                    const std::size_t i = leafFrom + random() % (t.own.size() - leafFrom);
                    t.there[i] = !t.there[i];
                }
            }
            const DirectoryTree tree = Build(t);
            RunFacts facts;
            facts.root = "/year";
            facts.started = first + std::int64_t{n} * 86400;
            facts.ended = facts.started + 60;
            facts.total = tree.Shown(0);
            facts.directories = tree.Size();
            // Processor time: the machine may be shared; a record is one
            // thread's work.
            const double start = bench::CpuSeconds();
            history.Record(facts, tree);
            const double took = bench::CpuSeconds() - start;
            if (n == 0) {
                firstRecord = took;
                afterFirst = FileSize(db);
            } else {
                later += took;
                slowest = std::max(slowest, took);
            }
        }
    }
    std::printf("first record: %.3f s of processor time, %.1f MB\n", firstRecord,
                static_cast<double>(afterFirst) / 1e6);
    if (nights > 1) {
        std::printf("later records: %.3f s each on average, the slowest %.3f s\n",
                    later / (nights - 1), slowest);
    }
    std::printf("database after %d nights: %.1f MB (%llu bytes)\n", nights,
                static_cast<double>(FileSize(db)) / 1e6,
                static_cast<unsigned long long>(FileSize(db)));
    if (nights > 1) {
        std::printf("growth per later record: %.2f MB\n",
                    (static_cast<double>(FileSize(db)) - static_cast<double>(afterFirst)) / 1e6 /
                        (nights - 1));
    }

    HistoryDatabase history(db, false);
    double start = bench::CpuSeconds();
    const auto points = history.Trend("/year/branch7/twig3/leaf directory 5");
    std::printf("trend of a leaf over %zu runs: %.1f ms\n", points.size(),
                (bench::CpuSeconds() - start) * 1000);
    start = bench::CpuSeconds();
    const auto runs = history.Runs();
    std::printf("runs: %zu listed in %.1f ms\n", runs.size(), (bench::CpuSeconds() - start) * 1000);
    const SizeUnit bytes = ChooseSizeUnit(UnitChoice::kBytes);
    start = bench::CpuSeconds();
    const DataFile then = history.ReadRun(runs.back().id, bytes);
    const DataFile now = history.ReadRun(runs.front().id, bytes);
    const ChangeReport report = CompareDataFiles(now, then, 20);
    std::printf("first against last run (%zu and %zu directories, %zu changed): %.3f s\n",
                then.Size(), now.Size(), report.changedCount, bench::CpuSeconds() - start);
    start = bench::CpuSeconds();
    const ChangeReport onePass = history.CompareRuns(runs.front().id, runs.back().id, bytes, 20);
    std::printf("the same in one pass, as --since --until does (%zu changed): %.3f s\n",
                onePass.changedCount, bench::CpuSeconds() - start);
    start = bench::CpuSeconds();
    history.ForgetBefore(first + std::int64_t{nights / 2} * 86400);
    std::printf("forgetting the first half: %.3f s, then %.1f MB\n", bench::CpuSeconds() - start,
                static_cast<double>(FileSize(db)) / 1e6);
    return 0;
}
