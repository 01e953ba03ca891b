// The terminal browser over a made-up tree of a million directories (no disk,
// no terminal): how long each key takes to answer, the screen's lines made
// included, and what the stores the walk fills cost per directory.
//
// Usage: browser_bench [DIRECTORIES [FAN_OUT [FILES_PER_DIRECTORY]]]
//   defaults 1000000 10 2; FAN_OUT 1000000 makes one flat directory.
//        browser_bench --flat [FILES]
//   one directory of FILES files (default 1000000) with sizes and times:
//   each ordering and search key on its own, the row it takes.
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

// Reads the resident page count, the second field of /proc/self/statm, and converts it to bytes
// with the page size; it stays 0 when the file cannot be read.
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
    // A directory still open on the walk's path: its slot, the index of its next child, and the
    // bytes and files counted so far under it.
    struct Open {
        std::uint64_t slot;
        int nextChild;
        std::uint64_t bytes, files;
    };
    // Slot 1 is the root, and each new directory takes the next slot, so slots counts the
    // directories made and stops growth at total.
    std::uint64_t slots = 1;
    std::uint64_t seed = 12345;
    std::string name;
    const auto addFiles = [&](Open& dir) {
        for (int f = 0; f < filesEach; ++f) {
            // A 64-bit linear congruential step with a fixed seed, so every run builds the same
            // tree. Sizes take the upper bits and fall from 0 to 9,999,999 bytes.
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
    // A fan-out of 1000 or more keeps every directory directly under the root. Smaller fan-outs
    // nest up to seven levels below it.
    const int depth = fanOut >= 1000 ? 1 : 7;
    while (!path.empty()) {
        Open& top = path.back();
        // Depth first: the top directory gets another child while it has fewer than fanOut, the
        // path is short enough and total is not reached; otherwise it is finished. With the
        // defaults, seven levels of ten could hold over eleven million directories, so total is
        // what stops the walk.
        if (top.nextChild < fanOut && static_cast<int>(path.size()) <= depth && slots < total) {
            name = "directory-" + std::to_string(top.nextChild++);
            ++slots;
            tree.AddChild(top.slot, slots, name);
            // Both stores get the new directory under the same parent and slot.
            files.DirectoryFound(top.slot, slots, name);
            path.push_back({slots, 0, 0, 0});
            // A directory's files go in as soon as it is found, before any of its children, as a
            // walk reports them.
            addFiles(path.back());
        } else {
            // Copied because pop_back ends the life of the element that top refers to.
            const Open done = top;
            tree.SetAllocated(done.slot, done.bytes);
            // The allocated figure set just above is the byte total, not the rounded sizes given
            // with each file.
            tree.FinishNode(done.slot, done.bytes, unit, false, false, done.files);
            path.pop_back();
            if (!path.empty()) {
                // The finished directory's totals roll into its parent, so each finish reports
                // everything below that directory.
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

// One directory of `count` files, named as a camera or a cache names them,
// with sizes and times in no order; each key timed alone.
int FlatDirectory(std::uint64_t count) {
    const SizeUnit unit = ChooseSizeUnit(UnitChoice::kBytes);
    DirectoryTree tree;
    FileStore files;
    tree.AddRoot("/bench/flat");
    files.Reset("/bench/flat");
    std::uint64_t seed = 12345, bytes = 0;
    std::vector<std::string> names;
    names.reserve(count);
    // Each name ends in its index, so all count names differ even when the random part repeats.
    for (std::uint64_t f = 0; f < count; ++f) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        names.push_back("IMG_" + std::to_string((seed >> 20) % 100000000) + "_" +
                        std::to_string(f) + ".jpg");
    }
    // A walk gives a directory's names in byte order.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        const std::uint64_t size = (seed >> 33) % 10000000;
        // Times fall from 1,000,000,000 to 1,699,999,999 seconds since 1970, drawn after sorting,
        // so they follow no name order.
        const FileTime time = 1000000000 + static_cast<FileTime>((seed >> 13) % 700000000);
        files.AddFile(1, name, size, (size + 4095) / 4096 * 4096, 0, time);
        bytes += size;
    }
    tree.SetAllocated(1, bytes);
    tree.FinishNode(1, bytes, unit, false, false, count);

    cli::Browser browser(tree, files, Measure::kLength);
    // The first Lines() call sits outside the timings, so no step is charged for drawing the first
    // screen.
    browser.Resize(80, 24);
    (void)browser.Lines();
    using K = cli::BrowseKey;
    struct Step {
        const char* what;
        K key;
        int typed;
    };
    // Steps run in this order on one browser, so each acts on the state the one before it left; a
    // key listed twice is timed twice.
    const Step steps[] = {
        {"n  order by name", K::kOrderName, 'n'},
        {"n  name, the other way", K::kOrderName, 'n'},
        {"s  order by size", K::kOrderSize, 's'},
        {"s  size, the other way", K::kOrderSize, 's'},
        {"M  order by time", K::kOrderModified, 'M'},
        {"C  order by items", K::kOrderItems, 'C'},
        {"t  directories first", K::kDirectoriesFirst, 't'},
        {"a  space on disk", K::kToggleMeasure, 'a'},
        {"End", K::kEnd, 0},
        {"/  search", K::kSearch, '/'},
        {"   typed 7", K::kOther, '7'},
        {"   typed 7", K::kOther, '7'},
        {"   Backspace", K::kLeave, 127},
        {"   Enter", K::kEnter, '\r'},
        {"n  next match", K::kOrderName, 'n'},
        {"s  order by size, searching", K::kOrderSize, 's'},
        {"Esc  every entry again", K::kEscape, 27},
        {"i  details", K::kDetails, 'i'},
    };
    std::printf("one directory of %llu files, 80x24; each key with its screen drawn\n",
                static_cast<unsigned long long>(count));
    std::printf("%-30s %12s %12s\n", "key", "processor ms", "wall ms");
    double worst = 0;
    for (const Step& step : steps) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = CpuMs();
        // Each step is timed together with making the screen's lines, as a session draws the
        // screen after every key.
        browser.Press(step.key, step.typed);
        (void)browser.Lines();
        const double cpu = CpuMs() - c0;
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        // The worst key is judged by processor time; wall time is only printed beside it.
        worst = std::max(worst, cpu);
        std::printf("%-30s %12.1f %12.1f\n", step.what, cpu, ms);
    }
    std::printf("worst key: %.1f ms processor\n", worst);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // --flat runs the one-directory benchmark instead; an argument that is not a number makes
    // std::stoull throw, which ends the program.
    if (argc > 1 && std::string(argv[1]) == "--flat")
        return FlatDirectory(argc > 2 ? std::stoull(argv[2]) : 1000000);
    const std::uint64_t total = argc > 1 ? std::stoull(argv[1]) : 1000000;
    const int fanOut = argc > 2 ? std::stoi(argv[2]) : 10;
    const int filesEach = argc > 3 ? std::stoi(argv[3]) : 2;

    // Resident memory is read before filling, after filling and after browsing, so each phase's
    // growth is shown apart.
    const std::size_t before = ResidentBytes();
    DirectoryTree tree;
    FileStore files;
    Fill(tree, files, total, fanOut, filesEach);
    const std::size_t filled = ResidentBytes();

    using Clock = std::chrono::steady_clock;
    // The first screen is timed from the browser's construction, so whatever the constructor
    // prepares counts toward it.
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
    // The key list is built once: 30, then 8, then 18, then 8, so every run presses the same 64
    // keys.
    for (int i = 0; i < 6; ++i) {
        keys.insert(keys.end(), {K::kDown, K::kPageDown, K::kEnd, K::kHome, K::kEnter});
    }
    keys.insert(keys.end(), {K::kOrderName, K::kOrderItems, K::kToggleMeasure, K::kOrderSize,
                             K::kCycleShare, K::kDetails, K::kDown, K::kDetails});
    for (int i = 0; i < 6; ++i) keys.insert(keys.end(), {K::kLeave, K::kPageDown, K::kUp});
    keys.insert(keys.end(), {K::kOrderName, K::kOrderItems, K::kOrderSize, K::kToggleMeasure,
                             K::kEnd, K::kHome, K::kEnter, K::kLeave});
    // Both clocks are summed for the means; only processor time picks the worst key.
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
            // The key is kept as its enum's integer, which is what the report prints.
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
    // Taking the max with 1 keeps a run with no files from dividing by zero.
    std::printf("file store per file    %.1f bytes\n",
                static_cast<double>(files.FileBytes()) /
                    static_cast<double>(std::max<std::uint64_t>(files.FileCount(), 1)));
    // Growth is shown in MiB of 1,048,576 bytes, and the browsing growth also per directory.
    std::printf("RSS growth             %.1f MiB filling, %.1f MiB browsing (%.1f bytes per dir)\n",
                static_cast<double>(filled - before) / 1048576.0,
                static_cast<double>(after - filled) / 1048576.0,
                static_cast<double>(after - filled) / dirs);
    return 0;
}
