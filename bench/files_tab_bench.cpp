// The Files tab's table on a directory of 200,000 files (and 1,000
// subdirectories), made up in the stores without a disk: the time to fill
// the table and to sort it by each column both ways, each until the view
// has repainted, and a repaint after scrolling to the middle and the end.
// Prints the best and the median of 7 (wall and this thread's processor
// time) in milliseconds.
//
// Usage: QT_QPA_PLATFORM=offscreen files_tab_bench
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "model/directory_tree.h"
#include "model/file_store.h"
#include "ui/tree/share_bar_delegate.h"
#include "ui/views/files_tab_model.h"

namespace {

using namespace tolvane;

// The table gets 201,000 rows: 200,000 files of /r/big and 1,000 subdirectories.
constexpr int kFiles = 200000;
constexpr int kSubdirs = 1000;

// One step of a 64-bit linear congruential generator; dropping the low 17 bits leaves the
// better-mixed high bits. Seeded with 42 below, it gives the same table on every run.
std::uint64_t Draw(std::uint64_t& state) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 17;
}

// /r/big holds the files and the subdirectories; the root holds big.
void MakeUp(DirectoryTree& tree, FileStore& store) {
    const SizeUnit unit = ChooseSizeUnit(UnitChoice::kBytes);
    const char* const extensions[] = {".txt", ".jpg", ".png", ".o",   ".so", ".h",   ".cpp",
                                      ".log", ".gz",  ".mp4", ".pdf", "",    ".tar", ".json"};
    tree.AddRoot("/r");
    store.Reset("/r");
    // Node 1 is the root /r and node 2 is big; the tree and the store are given the same numbers
    // so that they describe the same directory.
    tree.AddChild(1, 2, "big");
    store.DirectoryFound(1, 2, "big");
    std::uint64_t state = 42, total = 0;
    char name[48];
    // File numbers are drawn from a million, so names may repeat among the 200,000 files.
    for (int i = 0; i < kFiles; ++i) {
        std::snprintf(name, sizeof name, "file%06d%s", static_cast<int>(Draw(state) % 1000000),
                      extensions[Draw(state) % std::size(extensions)]);
        // Sizes run from 0 to 9,999,999 bytes. Space on disk is rounded up to whole 4,096-byte
        // blocks: 5,000 becomes 8,192. Times fall between 1,500,000,000 and 1,799,999,999.
        const std::uint64_t size = Draw(state) % 10000000;
        const FileTime time = 1500000000 + static_cast<FileTime>(Draw(state) % 300000000);
        store.AddFile(2, name, size, (size + 4095) / 4096 * 4096, 0, time);
        total += size;
    }
    for (int i = 0; i < kSubdirs; ++i) {
        // Subdirectory slots run from 3 to 1,002, after the root's 1 and big's 2.
        const std::uint64_t slot = 3 + static_cast<std::uint64_t>(i);
        std::snprintf(name, sizeof name, "dir%04d", i);
        tree.AddChild(2, slot, name);
        store.DirectoryFound(2, slot, name);
        const std::uint64_t size = Draw(state) % 100000000;
        // A subdirectory has no files of its own; its size and newest time are set directly, and
        // it is finished with a count of 1.
        tree.SetOwnNewest(slot, 1500000000 + static_cast<FileTime>(Draw(state) % 300000000));
        tree.FinishNode(slot, size, unit, false, false, 1);
        total += size;
    }
    // Parents finish after their children: big first, then the root. Both hold the file bytes plus
    // the subdirectory sizes, over 201,000 entries.
    tree.FinishNode(2, total, unit, false, false, kFiles + kSubdirs);
    tree.FinishNode(1, total, unit, false, false, kFiles + kSubdirs);
}

struct Figure {
    double wall, cpu;
};

void Print(const char* what, std::vector<Figure> runs) {
    // Runs are sorted by wall time only, so each processor figure belongs to the same run as its
    // wall figure. With 7 runs the median is index 3.
    std::sort(runs.begin(), runs.end(), [](auto& a, auto& b) { return a.wall < b.wall; });
    const Figure best = runs.front(), median = runs[runs.size() / 2];
    std::printf("%-34s best %7.1f ms (cpu %7.1f)   median %7.1f ms (cpu %7.1f)\n", what,
                best.wall * 1e3, best.cpu * 1e3, median.wall * 1e3, median.cpu * 1e3);
}

std::vector<Figure> Time(QTableView& view, const std::function<void()>& action) {
    std::vector<Figure> runs;
    for (int i = 0; i < 7; ++i) {
        const double w0 = bench::Seconds(), c0 = bench::CpuSeconds();
        action();
        // repaint() paints at once rather than queueing, so each figure includes the view's
        // painting.
        view.viewport()->repaint();
        runs.push_back({bench::Seconds() - w0, bench::CpuSeconds() - c0});
    }
    return runs;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    DirectoryTree tree;
    auto store = std::make_shared<FileStore>();
    MakeUp(tree, *store);
    ui::FilesTabModel model(tree, {});
    QTableView view;
    view.setModel(&model);
    view.verticalHeader()->hide();
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A fixed row height means the view does not measure each of the 201,000 rows.
    view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 6);
    view.setItemDelegateForColumn(ui::kEntrySizeColumn, new ui::ShareBarDelegate(&view));
    // Largest first, as the window starts.
    view.horizontalHeader()->setSortIndicator(ui::kEntrySizeColumn, Qt::DescendingOrder);
    view.setSortingEnabled(true);
    view.resize(1000, 700);
    view.show();
    QApplication::processEvents();

    const NodeId big = 1;
    Print("fill (201,000 rows) by size", Time(view, [&] { model.Show(big, store, DirIndex{1}); }));
    // Switching to name order before the second fill makes that fill sort by name.
    view.sortByColumn(ui::kEntryNameColumn, Qt::AscendingOrder);
    Print("fill (201,000 rows) by name", Time(view, [&] { model.Show(big, store, DirIndex{1}); }));
    const char* names[] = {"name", "size", "type", "last modified"};
    // The labels in names are indexed by the column number itself.
    for (int column = ui::kEntryNameColumn; column <= ui::kEntryModifiedColumn; ++column) {
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            const std::string what = std::string("sort by ") + names[column] +
                                     (order == Qt::AscendingOrder ? " up" : " down");
            Print(what.c_str(), Time(view, [&] { view.sortByColumn(column, order); }));
        }
    }
    QScrollBar* bar = view.verticalScrollBar();
    // After the first round the bar is already at that value, so the later rounds mostly time the
    // repaint there.
    Print("scroll to the middle", Time(view, [&] { bar->setValue(bar->maximum() / 2); }));
    Print("scroll to the end", Time(view, [&] { bar->setValue(bar->maximum()); }));
    return 0;
}
