// The map's costs on the made-up run of 1,000,000 files (made_up_run.h):
// the file store's bytes per file, the once-per-run preparation, and the
// layout and painting of the whole picture at 1920x1080 with the memory it
// takes. No disk is read: the store is filled as the walk would fill it.
#include <malloc.h>

#include <QGuiApplication>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "made_up_run.h"
#include "model/file_store.h"
#include "ui/map/map_image.h"

namespace {

// Heap bytes in use and their peak, counted at every allocation.
std::atomic<std::size_t> gInUse{0};
// The paint loop resets gPeak to the in-use count before each round, so afterwards it holds the
// highest level reached during that round only.
std::atomic<std::size_t> gPeak{0};

// Adds the block's usable size, which can be more than was asked for, and raises gPeak. When
// compare_exchange_weak fails it reloads peak, so the loop ends once another thread has stored a
// value at least as large as now.
void Count(void* p) {
    if (p == nullptr) return;
    const std::size_t now = gInUse += malloc_usable_size(p);
    std::size_t peak = gPeak.load();
    while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
    }
}

using tolvane::bench::CpuSeconds;
using tolvane::bench::Seconds;

double MiB(std::size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

}  // namespace

// Replacing the global operator new sends every C++ allocation in the process, Qt's included,
// through Count. A zero-size request asks malloc for one byte, so a distinct non-null pointer
// still comes back.
void* operator new(std::size_t n) {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr) throw std::bad_alloc();
    Count(p);
    return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
// Subtracts the same usable size that Count added, so gInUse drops back once a block is freed. The
// array and sized forms below forward here and ignore the size they are given.
void operator delete(void* p) noexcept {
    if (p != nullptr) gInUse -= malloc_usable_size(p);
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

int main(int argc, char** argv) {
    using namespace tolvane;
    // The first argument is the number of files to make up; std::stoull throws on text that is not
    // a number.
    const std::uint64_t totalFiles = argc > 1 ? std::stoull(argv[1]) : 1000000;
    FileStore store;
    const std::size_t heapBefore = gInUse;
    const std::uint64_t nameBytes = bench::FillMadeUpRun(store, totalFiles).nameBytes;
    // The heap's growth while filling, printed next to the store's own FileBytes count so the two
    // can be compared.
    const std::size_t storeHeap = gInUse - heapBefore;
    std::printf("files                        %llu in %zu directories\n",
                static_cast<unsigned long long>(store.FileCount()), store.DirectoryCount());
    // Names are left out of the per-file figure. For example, FileBytes of 60,000,000 with
    // 20,000,000 name bytes over 1,000,000 files prints 40.0.
    std::printf(
        "file store                   %.1f bytes per file plus its name "
        "(store's count %.1f MiB, heap %.1f MiB, names %.1f MiB)\n",
        static_cast<double>(store.FileBytes() - nameBytes) / static_cast<double>(store.FileCount()),
        MiB(store.FileBytes()), MiB(storeHeap), MiB(nameBytes));

    // The offscreen platform lets QImage and painting work without a display. argc is passed as a
    // named variable because QGuiApplication takes it by reference and keeps it.
    int qtArgc = 3;
    char arg0[] = "map_bench", arg1[] = "-platform", arg2[] = "offscreen";
    char* qtArgv[] = {arg0, arg1, arg2, nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    // The empty deleter lets MapData share the store that lives on the stack without ever freeing
    // it.
    std::shared_ptr<const FileStore> files(&store, [](const FileStore*) {});

    const std::size_t beforeData = gInUse;
    double t = Seconds();
    double cpu = CpuSeconds();
    auto data = std::make_shared<ui::MapData>(files);
    const double prepare = Seconds() - t;
    const double prepareCpu = CpuSeconds() - cpu;
    const std::size_t dataHeap = gInUse - beforeData;
    std::printf("preparation, once per run    %.3f s (processor %.3f s), %.1f MiB\n", prepare,
                prepareCpu, MiB(dataHeap));

    const QSize size(1920, 1080);
    // Both start at 1e9 seconds, so the first round's times always replace them.
    double best = 1e9, bestCpu = 1e9;
    std::size_t paintPeak = 0;
    std::size_t imageBytes = 0;
    for (int round = 0; round < 5; ++round) {
        const std::size_t before = gInUse;
        // Lowering gPeak to the current level keeps the fill and the preparation out of this
        // round's peak.
        gPeak = before;
        t = Seconds();
        cpu = CpuSeconds();
        QImage picture = ui::PaintMapPicture(*data, 0, size);
        best = std::min(best, Seconds() - t);
        bestCpu = std::min(bestCpu, CpuSeconds() - cpu);
        paintPeak = std::max(paintPeak, gPeak.load() - before);
        // QImage's pixels come from malloc, not from operator new.
        imageBytes = static_cast<std::size_t>(picture.sizeInBytes());
        // An optional second argument names a file that receives the first round's picture.
        if (round == 0 && argc > 2) picture.save(QString::fromLocal8Bit(argv[2]));
    }
    std::printf(
        "layout + paint 1920x1080     %.3f s (processor %.3f s; best of 5), peak %.1f MiB + "
        "picture %.1f MiB\n",
        best, bestCpu, MiB(paintPeak), MiB(imageBytes));
    std::printf("map memory                   %.1f MiB (preparation + painting + picture)\n",
                MiB(dataHeap + paintPeak + imageBytes));
    std::printf("all of it, first picture     %.3f s (processor %.3f s)\n", prepare + best,
                prepareCpu + bestCpu);
    return 0;
}
