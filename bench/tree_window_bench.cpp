// The window on a tree of a million directories, without a disk: a listing
// source makes the directories up, so only the window's own costs count.
// Prints, for the real window (frmWalk) offscreen:
//   - the time from an action to the end of the repaint it causes: expanding
//     a directory of 200,000 subdirectories, each order of the header,
//     scrolling to the middle and the end of the expanded rows, and switching
//     the total shown (View -> Space on Disk / Length of Files);
//   - the window's memory: resident memory after the run minus before it,
//     per directory;
//   - the longest time the event loop went without a turn while a directory
//     of 200,000 files was listed (the listing is read on its own thread).
//
// Usage: QT_QPA_PLATFORM=offscreen tree_window_bench
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "scan/directory_search.h"
#include "ui/base/message_box.h"
#include "ui/dialogs/frm_select.h"
#include "ui/tree/tree_columns.h"
#include "ui/tree/tree_model.h"
#include "ui/views/listing_reader.h"
#include "ui/window/frm_walk.h"

namespace {

using namespace tolvane;

constexpr int kBigChildren = 200000;
constexpr int kTops = 8, kMiddles = 100, kLeaves = 1000;
constexpr int kListedFiles = 200000;

std::uint64_t SizeFor(const std::string& path) {
    std::uint64_t h = 1469598103934665603ull;
    for (char c : path) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h % 10000000;
}

// root: big (200,000 leaves), t0..t7, each with 100 directories of 1,000
// leaves; a leaf holds one file. 1,000,810 directories, the root included.
// Any path ending in "/files" is a directory of 200,000 files.
class SyntheticSource final : public PlainListingSource {
  public:
    explicit SyntheticSource(std::string root) : root_(std::move(root)) {}

  private:
    bool Fill(const std::string& path, bool, std::string_view, Listing& out) override {
        char name[32];
        if (path.size() >= 6 && path.compare(path.size() - 6, 6, "/files") == 0) {
            for (int i = 0; i < kListedFiles; ++i) {
                std::snprintf(name, sizeof name, "file%06d", i);
                out.Add(name, attributes::kArchive, SizeFor(name));
            }
            return true;
        }
        const std::string rel = path.size() > root_.size() ? path.substr(root_.size() + 1) : "";
        const int depth =
            rel.empty() ? 0 : 1 + static_cast<int>(std::count(rel.begin(), rel.end(), '/'));
        if (depth == 0) {
            out.Add("big", attributes::kDirectory, 0);
            for (int i = 0; i < kTops; ++i) {
                std::snprintf(name, sizeof name, "t%d", i);
                out.Add(name, attributes::kDirectory, 0);
            }
        } else if (rel == "big") {
            for (int i = 0; i < kBigChildren; ++i) {
                std::snprintf(name, sizeof name, "e%06d", i);
                out.Add(name, attributes::kDirectory, 0);
            }
        } else if (depth == 1) {
            for (int i = 0; i < kMiddles; ++i) {
                std::snprintf(name, sizeof name, "m%03d", i);
                out.Add(name, attributes::kDirectory, 0);
            }
        } else if (depth == 2 && rel.compare(0, 4, "big/") != 0) {
            for (int i = 0; i < kLeaves; ++i) {
                std::snprintf(name, sizeof name, "l%04d", i);
                out.Add(name, attributes::kDirectory, 0);
            }
        } else {
            out.Add("f", attributes::kArchive, SizeFor(path));
        }
        return true;
    }

    std::string root_;
};

std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

void Settle(QWidget* view) {
    QCoreApplication::processEvents();
    view->repaint();
    QCoreApplication::processEvents();
}

double Timed(QWidget* view, const std::function<void()>& action) {
    QElapsedTimer timer;
    timer.start();
    action();
    Settle(view);
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const std::string root = QDir(dir.path()).absolutePath().toStdString();
    ui::SetMessageHandler([](QWidget*, const QString& text, const QString&) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    ui::frmWalk window;
    window.SetWalkSourceFactory([root] { return std::make_unique<SyntheticSource>(root); });
    window.SetListingFactory([root] { return std::make_unique<SyntheticSource>(root); });
    window.resize(1280, 800);
    window.show();
    Settle(&window);

    ui::frmSelect& dialog = window.Select();
    dialog.SetDirectoryPath(root);
    dialog.cbSummary->setChecked(false);
    Settle(&window);
    const std::size_t idle = ResidentBytes();
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.cmdOK->click(); });
    window.cmdSelect->click();
    // The run goes on from the event loop, a slice at a time.
    while (window.Running()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    Settle(&window);
    const std::size_t after = ResidentBytes();
    const std::size_t dirs = window.Store().Size();
    std::printf("directories: %zu, run: %.2f s\n", dirs, window.LastRunSeconds());
    std::printf("window memory above the idle window: %.1f bytes per directory (store: %.1f)\n",
                static_cast<double>(after - idle) / static_cast<double>(dirs),
                static_cast<double>(window.Store().MemoryBytes()) / static_cast<double>(dirs));

    QTreeView* view = window.tvwDirectories;
    const ui::DirectoryTreeModel& model = *window.Model();
    const QModelIndex rootIndex = model.index(0, 0);
    QModelIndex big;
    for (int r = 0; r < model.rowCount(rootIndex); ++r) {
        const QModelIndex i = model.index(r, 0, rootIndex);
        // The name, isolated from the total that follows it.
        QString text = i.data().toString();
        text.remove(QChar(0x2068)).remove(QChar(0x2069));
        if (text == QStringLiteral("big") || text.startsWith(QStringLiteral("big "))) big = i;
    }
    if (!big.isValid()) {
        std::fprintf(stderr, "the directory \"big\" was not found below the root\n");
        return 1;
    }
    // Each action a few times, the median: the machine is shared.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    constexpr int kRepeats = 5;
    std::vector<double> expand, largest, smallest, walked, middle, end, pageUp;
    QHeaderView* header = view->header();
    QScrollBar* bar = view->verticalScrollBar();
    for (int i = 0; i < kRepeats; ++i) {
        view->collapse(big);
        Settle(view);
        expand.push_back(Timed(view, [&] { view->expand(big); }));
        largest.push_back(Timed(view, [&] { emit header->sectionClicked(ui::kSizeColumn); }));
        smallest.push_back(Timed(view, [&] { emit header->sectionClicked(ui::kSizeColumn); }));
        walked.push_back(Timed(view, [&] { emit header->sectionClicked(ui::kNameColumn); }));
        emit header->sectionClicked(ui::kSizeColumn);
        Settle(view);
        middle.push_back(Timed(view, [&] { bar->setValue(bar->maximum() / 2); }));
        end.push_back(Timed(view, [&] { bar->setValue(bar->maximum()); }));
        pageUp.push_back(Timed(view, [&] { bar->setValue(bar->value() - bar->pageStep()); }));
        bar->setValue(0);
        emit header->sectionClicked(ui::kNameColumn);
        Settle(view);
    }
    std::printf("medians of %d, from the action to the end of its repaint:\n", kRepeats);
    std::printf("  expand a directory of %d subdirectories: %.1f ms\n", model.rowCount(big),
                median(expand));
    std::printf("  largest first (header click): %.1f ms\n", median(largest));
    std::printf("  smallest first (header click): %.1f ms\n", median(smallest));
    std::printf("  as walked (header click): %.1f ms\n", median(walked));
    std::printf("  scroll to the middle: %.1f ms\n", median(middle));
    std::printf("  scroll to the end: %.1f ms\n", median(end));
    std::printf("  scroll one page up: %.1f ms\n", median(pageUp));

    // View -> Space on Disk and back: every total shown changes, with the
    // big directory expanded (200,000 rows the view knows).
    view->expand(big);
    Settle(view);
    auto* disk = window.findChild<QAction*>(QStringLiteral("actionSpaceOnDisk"));
    auto* length = window.findChild<QAction*>(QStringLiteral("actionLengthOfFiles"));
    std::vector<double> toDisk, toLength;
    for (int i = 0; i < kRepeats; ++i) {
        toDisk.push_back(Timed(view, [&] { disk->trigger(); }));
        toLength.push_back(Timed(view, [&] { length->trigger(); }));
    }
    std::printf("  View -> Space on Disk: %.1f ms\n", median(toDisk));
    std::printf("  View -> Length of Files: %.1f ms\n", median(toLength));

    // The event loop's longest pause while a directory of 200,000 files is
    // read and shown.
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    bool listed = false;
    QObject::connect(window.Listings(), &ui::ListingReader::Listed, [&] { listed = true; });
    clock.start();
    ticker.start();
    window.Listings()->Read(root + "/files", true, {});
    while (!listed) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double total = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    Settle(&window);
    std::printf("listing %d files: %.0f ms in all, the window's longest pause %.1f ms\n",
                kListedFiles, total, static_cast<double>(longest) / 1e6);
    if (qEnvironmentVariableIsSet("TOLVANE_BENCH_STORE_ONLY")) {
        // The store's share of a reordering, without the view.
        auto& store = const_cast<DirectoryTree&>(window.Store());
        for (ChildOrder order : {ChildOrder::kRun, ChildOrder::kLargestFirst,
                                 ChildOrder::kSmallestFirst, ChildOrder::kRun}) {
            QElapsedTimer timer;
            timer.start();
            store.SetChildOrder(order);
            std::printf("store only, order %d: %.1f ms\n", static_cast<int>(order),
                        static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
    }
    return 0;
}
