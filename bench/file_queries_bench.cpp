// The questions asked of a run's files, timed on the made-up run of a
// million files (made_up_run.h): the largest 1,000 of the run, the newest
// and oldest 1,000, the types table, the age chart, both with what changed
// since a compared run, and finds over every name by text and by wildcard,
// whole and in the window's steps.
// Also the file store's bytes per file. Each figure is the best of seven,
// wall clock and this thread's processor time, with the load average (the
// machine may be shared).
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "analysis/age_chart.h"
#include "analysis/file_change.h"
#include "analysis/largest_files.h"
#include "analysis/name_find.h"
#include "analysis/time_ordered_files.h"
#include "analysis/type_table.h"
#include "bench_clock.h"
#include "made_up_run.h"

namespace {

using tolvane::bench::CpuSeconds;
using tolvane::bench::Seconds;

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one;
    in >> one;
    return one;
}

// `work` returns a count, printed so the compiler cannot drop the work.
void Time(const char* what, const std::function<std::size_t()>& work) {
    double best = 1e9, bestCpu = 1e9;
    std::size_t answer = 0;
    for (int round = 0; round < 7; ++round) {
        const double t = Seconds(), cpu = CpuSeconds();
        answer = work();
        best = std::min(best, Seconds() - t);
        bestCpu = std::min(bestCpu, CpuSeconds() - cpu);
    }
    std::printf("%-34s %7.1f ms (processor %6.1f ms)  %9zu  load %s\n", what, best * 1e3,
                bestCpu * 1e3, answer, LoadAverage().c_str());
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tolvane;
    const std::uint64_t totalFiles = argc > 1 ? std::stoull(argv[1]) : 1000000;
    const FileTime now = 1765584000;
    FileStore store;
    const bench::MadeUpRun made = bench::FillMadeUpRun(store, totalFiles, now);
    const std::uint64_t nameBytes = made.nameBytes;
    std::printf("files %llu in %zu directories; file store %.1f bytes per file plus its name\n",
                static_cast<unsigned long long>(store.FileCount()), store.DirectoryCount(),
                static_cast<double>(store.FileBytes() - nameBytes) /
                    static_cast<double>(store.FileCount()));
    const FileScope run{store, 0, Measure::kLength};
    const FileScope onDisk{store, 0, Measure::kAllocated};
    // The subtree: the grandparent of the directory of 200,000 files.
    const FileScope subtree{store, store.Parent(store.Parent(made.wide)), Measure::kLength};
    std::size_t subtreeFiles = 0;
    subtree.ForEachFile([&](DirIndex, FileIndex) { ++subtreeFiles; });
    std::printf("the subtree: %zu files\n", subtreeFiles);
    std::printf("%-34s %10s %23s %9s\n", "query", "best of 7", "", "answer");

    Time("largest 1,000 of the run", [&] { return LargestFiles(run, 1000).size(); });
    Time("largest 1,000 of the run, on disk", [&] { return LargestFiles(onDisk, 1000).size(); });
    Time("largest 1,000 of a subtree", [&] { return LargestFiles(subtree, 1000).size(); });
    Time("types table", [&] { return TypesOf(run).rows.size(); });
    Time("age chart (years, months)", [&] {
        const AgeChart chart = AgesOf(run, now);
        return chart.years.size() + chart.months.size();
    });
    Time("newest 1,000 of the run",
         [&] { return FilesByTime(run, 1000, TimeOrder::kNewest).size(); });
    Time("oldest 1,000 of the run",
         [&] { return FilesByTime(run, 1000, TimeOrder::kOldest).size(); });
    // Compared with a run of thirty days ago that lacked every tenth
    // directory.
    FileChange change;
    change.since = now - 30 * 86400;
    change.newDirectory.resize(store.DirectoryCount());
    for (std::size_t d = 0; d < store.DirectoryCount(); d += 10) change.newDirectory[d] = true;
    Time("types table, with the change", [&] { return TypesOf(run, &change).rows.size(); });
    Time("age chart, with the change", [&] {
        const AgeChart chart = AgesOf(run, now, TimeZone::kLocal, &change);
        return chart.years.size() + chart.months.size();
    });
    Time("find text \"file12\"", [&] { return FindNames(run, NamePattern("file12")).size(); });
    Time("find text \"FILE99\" (no case)",
         [&] { return FindNames(run, NamePattern("FILE99")).size(); });
    Time("find wildcard \"*.jpg\"", [&] { return FindNames(run, NamePattern("*.jpg")).size(); });
    Time("find wildcard \"file*7?.[jp]*\"",
         [&] { return FindNames(run, NamePattern("file*7?.[jp]*")).size(); });
    // The matcher alone, as the walk's exclusions run it: no case folding.
    Time("find wildcard \"*.jpg\", match case",
         [&] { return FindNames(run, NamePattern("*.jpg", true)).size(); });
    // A pattern beyond ASCII: every name folded in full.
    Time("find wildcard \"*é?.jpg\"",
         [&] { return FindNames(run, NamePattern("*é?.jpg")).size(); });
    // As the window's Find runs it: steps of 65,536 names, each step's
    // results handed on before the next.
    Time("find text \"file12\" in steps", [&] {
        NameSearch search(run, NamePattern("file12"));
        std::vector<FoundName> step;
        std::size_t found = 0;
        bool more = true;
        while (more) {
            step.clear();
            more = search.Step(1u << 16, step);
            found += step.size();
        }
        return found;
    });
    Time("find: the first step of \"file12\"", [&] {
        NameSearch search(run, NamePattern("file12"));
        std::vector<FoundName> step;
        search.Step(1u << 16, step);
        return step.size();
    });
    return 0;
}
