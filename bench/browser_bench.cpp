// The terminal browser over a made-up tree of a million directories (no disk,
// no terminal): how long each key takes to answer, the screen's lines made
// included, and what the stores the walk fills cost per directory.
//
// Usage: browser_bench [DIRECTORIES [FAN_OUT [FILES_PER_DIRECTORY]]]
//   defaults 1000000 10 2; FAN_OUT 1000000 makes one flat directory.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "cli/browser.h"

namespace {

using namespace tolvane;

std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Fills both stores in the order a walk reports: each directory's files
// right after it is found, totals rolled up as it finishes.
void Fill(DirectoryTree& tree, FileStore& files, std::uint64_t total, int fanOut, int filesEach) {
    const SizeUnit unit = ChooseSizeUnit(UnitChoice::kBytes);
    tree.AddRoot("/bench/root");
    files.Reset("/bench/root");
    struct Open {
        std::uint64_t slot;
        int nextChild;
        std::uint64_t bytes, files;
    };
    std::uint64_t slots = 1;
    std::uint64_t seed = 12345;
    std::string name;
    const auto addFiles = [&](Open& dir) {
        for (int f = 0; f < filesEach; ++f) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            const std::uint64_t size = (seed >> 33) % 10000000;
            files.AddFile(dir.slot, "file-" + std::to_string(f) + ".dat", size,
                          (size + 4095) / 4096 * 4096);
            dir.bytes += size;
            ++dir.files;
        }
    };
    std::vector<Open> path{{1, 0, 0, 0}};
    addFiles(path.back());
    const int depth = fanOut >= 1000 ? 1 : 7;
    while (!path.empty()) {
        Open& top = path.back();
        if (top.nextChild < fanOut && static_cast<int>(path.size()) <= depth && slots < total) {
            name = "directory-" + std::to_string(top.nextChild++);
            ++slots;
            tree.AddChild(top.slot, slots, name);
            files.DirectoryFound(top.slot, slots, name);
            path.push_back({slots, 0, 0, 0});
            addFiles(path.back());
        } else {
            const Open done = top;
            tree.SetAllocated(done.slot, done.bytes);
            tree.FinishNode(done.slot, done.bytes, unit, false, false, done.files);
            path.pop_back();
            if (!path.empty()) {
                path.back().bytes += done.bytes;
                path.back().files += done.files;
            }
        }
    }
}

// This thread's processor time in milliseconds: on a loaded machine the
// wall clock also counts the time other programs had the processor.
double CpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t total = argc > 1 ? std::stoull(argv[1]) : 1000000;
    const int fanOut = argc > 2 ? std::stoi(argv[2]) : 10;
    const int filesEach = argc > 3 ? std::stoi(argv[3]) : 2;

    const std::size_t before = ResidentBytes();
    DirectoryTree tree;
    FileStore files;
    Fill(tree, files, total, fanOut, filesEach);
    const std::size_t filled = ResidentBytes();

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const double startCpu = CpuMs();
    cli::Browser browser(tree, files, Measure::kLength);
    browser.Resize(80, 24);
    std::vector<cli::ScreenLine> lines = browser.Lines();
    const double first = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const double firstCpu = CpuMs() - startCpu;

    // A session: down into the tree and back, every order, the details.
    using K = cli::BrowseKey;
    std::vector<K> keys;
    for (int i = 0; i < 6; ++i) {
        keys.insert(keys.end(), {K::kDown, K::kPageDown, K::kEnd, K::kHome, K::kEnter});
    }
    keys.insert(keys.end(), {K::kOrderName, K::kOrderItems, K::kToggleMeasure, K::kOrderSize,
                             K::kCycleShare, K::kDetails, K::kDown, K::kDetails});
    for (int i = 0; i < 6; ++i) keys.insert(keys.end(), {K::kLeave, K::kPageDown, K::kUp});
    keys.insert(keys.end(), {K::kOrderName, K::kOrderItems, K::kOrderSize, K::kToggleMeasure,
                             K::kEnd, K::kHome, K::kEnter, K::kLeave});
    double worst = 0, sum = 0, worstCpu = 0, sumCpu = 0;
    int worstKey = -1;
    for (const K key : keys) {
        const auto t0 = Clock::now();
        const double c0 = CpuMs();
        browser.Press(key);
        lines = browser.Lines();
        const double cpu = CpuMs() - c0;
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        sum += ms;
        sumCpu += cpu;
        worst = std::max(worst, ms);
        if (cpu > worstCpu) {
            worstCpu = cpu;
            worstKey = static_cast<int>(key);
        }
    }
    const std::size_t after = ResidentBytes();

    const double dirs = static_cast<double>(tree.Size());
    std::printf("directories            %zu (fan-out %d), files %llu\n", tree.Size(), fanOut,
                static_cast<unsigned long long>(files.FileCount()));
    std::printf("first screen           %.2f ms processor, %.2f ms wall (item counts made)\n",
                firstCpu, first);
    const double n = static_cast<double>(keys.size());
    std::printf("keys                   %zu; processor: mean %.3f ms, worst %.2f ms (key %d);\n",
                keys.size(), sumCpu / n, worstCpu, worstKey);
    std::printf("                       wall: mean %.3f ms, worst %.2f ms\n", sum / n, worst);
    std::printf("tree store per dir     %.1f bytes\n",
                static_cast<double>(tree.MemoryBytes()) / dirs);
    std::printf("file store per file    %.1f bytes\n",
                static_cast<double>(files.FileBytes()) /
                    static_cast<double>(std::max<std::uint64_t>(files.FileCount(), 1)));
    std::printf("RSS growth             %.1f MiB filling, %.1f MiB browsing (%.1f bytes per dir)\n",
                static_cast<double>(filled - before) / 1048576.0,
                static_cast<double>(after - filled) / 1048576.0,
                static_cast<double>(after - filled) / dirs);
    return 0;
}
