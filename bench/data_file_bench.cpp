// Reads back a data file of a million directories, as --compare and --diff
// do, and prints the time of each reading and the memory it took at its
// peak against the file's size. Then compares a tree with a data file that
// holds a chain of 2,000 directories (or argv[3]) gone since, and a tree that
// holds such a chain new since the data file, as the window's comparison
// does on its thread.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "compare/data_file.h"
#include "compare/tree_comparison.h"
#include "model/directory_tree.h"
#include "outputs/csv_data_file.h"

namespace {

// "VmRSS" or "VmHWM" (the peak since the last reset) in bytes.
std::uint64_t StatusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stoull(line.substr(field.size() + 1)) * 1024;
    }
    return 0;
}

void ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// The median of a few timings of `work`, in seconds.
template <typename Work>
double MedianSeconds(int rounds, Work work) {
    std::vector<double> seconds;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        work();
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

// A tree of the root and, when `depth` > 0, a chain of that many directories
// named "level" below it, finished deepest first as a walk finishes them.
tolvane::DirectoryTree ChainTree(const std::string& root, int depth) {
    using namespace tolvane;
    DirectoryTree tree;
    tree.AddRoot(root);
    for (int level = 1; level <= depth; ++level) {
        tree.AddChild(static_cast<std::uint64_t>(level), static_cast<std::uint64_t>(level) + 1,
                      "level");
    }
    for (int level = depth; level >= 0; --level) {
        tree.FinishNode(static_cast<std::uint64_t>(level) + 1, 0,
                        ChooseSizeUnit(UnitChoice::kBytes), true, false);
    }
    return tree;
}

void CompareDeepChains(int depth) {
    using namespace tolvane;
    const std::string root = "/home/user/projects/tolvane-bench";
    std::string text;
    std::string path = root;
    for (int level = 0; level < depth; ++level) path += "/level";
    for (int level = depth; level >= 0; --level) {
        text += "\"" + path + "\",0\r\n";
        path.resize(path.size() - (level > 0 ? 6 : 0));
    }
    const DataFile chain = DataFile::Parse(text, "chain");
    const DataFile rootOnly = DataFile::Parse("\"" + root + "\",0\r\n", "root");
    const DirectoryTree bare = ChainTree(root, 0);
    const DirectoryTree deep = ChainTree(root, depth);
    std::size_t gone = 0, added = 0;
    const double goneSeconds =
        MedianSeconds(3, [&] { gone = TreeComparison(bare, chain).GoneCount(); });
    const double newSeconds =
        MedianSeconds(3, [&] { added = TreeComparison(deep, rootOnly).NewCount(); });
    std::printf("comparison, a chain of %zu gone: median %.3f s\n", gone, goneSeconds);
    std::printf("comparison, a chain of %zu new: median %.3f s\n", added, newSeconds);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tolvane;
    const std::uint64_t total = argc > 1 ? std::stoull(argv[1]) : 1000000;
    const std::string path = argc > 2 ? argv[2] : "/tmp/tolvane-data-file-bench.csv";
    const int chainDepth = argc > 3 ? std::stoi(argv[3]) : 2000;
    const int rounds = 5;

    // Ten subdirectories a directory, depth first, written as a walk finishes
    // them (deepest first), with names of a real disk's length.
    {
        CsvDataFile csv;
        csv.Open(path);
        std::uint64_t written = 0;
        struct Level {
            std::string path;
            int next;
        };
        std::vector<Level> open{{"/home/user/projects/tolvane-bench", 0}};
        while (!open.empty()) {
            Level& top = open.back();
            if (top.next < 10 && open.size() < 7 && written + open.size() < total) {
                const std::string child =
                    top.path + "/directory-" + std::to_string(top.next++) + "-of-the-bench";
                open.push_back({child, 0});
            } else {
                csv.WriteRecord(top.path, Ratio{written * 4096 + 123, 1});
                ++written;
                open.pop_back();
            }
        }
        csv.Close();
    }
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const auto fileBytes = static_cast<std::uint64_t>(in.tellg());

    std::vector<double> seconds;
    std::uint64_t peak = 0;
    std::size_t records = 0;
    for (int r = 0; r < rounds; ++r) {
        ResetPeak();
        const std::uint64_t base = StatusBytes("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        {
            const DataFile data = DataFile::Read(path);
            records = data.Size();
            seconds.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        peak = std::max(peak, StatusBytes("VmHWM") - base);
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("data file: %zu directories, %.1f MiB\n", records,
                static_cast<double>(fileBytes) / 1048576.0);
    std::printf("read: min %.3f s, median %.3f s, max %.3f s (%d rounds)\n", seconds.front(),
                seconds[seconds.size() / 2], seconds.back(), rounds);
    std::printf("peak memory of a reading: %.1f MiB, %.2f times the file\n",
                static_cast<double>(peak) / 1048576.0,
                static_cast<double>(peak) / static_cast<double>(fileBytes));
    unlink(path.c_str());
    CompareDeepChains(chainDepth);
}
