#include "ui/window/autorun.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "ui/base/core_path.h"
#include "ui/base/message_box.h"
#include "ui/compare/compare_controller.h"
#include "ui/dialogs/frm_select.h"
#include "ui/history/history_controller.h"
#include "ui/history/history_dialog.h"
#include "ui/history/trend_chart.h"
#include "ui/history/window_history.h"
#include "ui/map/map_pane.h"
#include "ui/map/map_view.h"
#include "ui/tree/tree_model.h"
#include "ui/views/age_tab.h"
#include "ui/views/duplicates_tab.h"
#include "ui/views/file_views.h"
#include "ui/views/files_tab.h"
#include "ui/views/files_tab_model.h"
#include "ui/views/find_tab.h"
#include "ui/views/largest_files_tab.h"
#include "ui/views/listing_reader.h"
#include "ui/views/types_tab.h"
#include "ui/window/frm_walk.h"

namespace tolvane::ui {
namespace {

QString Env(const char* name) { return qEnvironmentVariable(name); }

void Shot(const QString& dir, const QString& name) {
    if (dir.isEmpty()) return;
    QApplication::processEvents();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QString path = QDir(dir).filePath(name);
    if (!screen->grabWindow(0).save(path)) {
        std::fprintf(stderr, "could not save %s\n", qPrintable(path));
    }
}

// Waits for the event loop to settle (the directory list loads in the
// background), then takes a shot.
void SettleThenShot(const QString& dir, const QString& name) {
    if (dir.isEmpty()) return;
    QEventLoop loop;
    QTimer::singleShot(700, &loop, &QEventLoop::quit);
    loop.exec();
    Shot(dir, name);
}

void ApplyOptions(frmSelect& dialog, const QString& options) {
    // The dialog's own defaults, except the summary: unattended runs would
    // wait on its box.
    dialog.cbSummary->setChecked(false);
    for (const QString& raw : options.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString option = raw.trimmed();
        if (option == QLatin1String("interruptible"))
            dialog.cbInterupt->setChecked(true);
        else if (option == QLatin1String("expand"))
            dialog.cbExpanded->setChecked(true);
        else if (option == QLatin1String("unsorted"))
            dialog.cbSorted->setChecked(false);
        else if (option == QLatin1String("report"))
            dialog.cbReport->setChecked(true);
        else if (option == QLatin1String("summary"))
            dialog.cbSummary->setChecked(true);
        else if (option == QLatin1String("duplicates"))
            continue;  // after the run: see RunUnattended
        else if (option == QLatin1String("unit=MB"))
            dialog.obUOM[0]->setChecked(true);
        else if (option == QLatin1String("unit=KB"))
            dialog.obUOM[1]->setChecked(true);
        else if (option == QLatin1String("unit=Bytes"))
            dialog.obUOM[2]->setChecked(true);
        else if (option.startsWith(QLatin1String("csv="))) {
            // The save box would wait for a person: answer it with the name,
            // and let an unattended run replace the file it wrote last time.
            QFileDialog* save = dialog.SaveDialog();
            save->setOption(QFileDialog::DontConfirmOverwrite, true);
            save->selectFile(option.mid(4));
            QTimer::singleShot(0, save, [save] { QMetaObject::invokeMethod(save, "accept"); });
            dialog.cbCSV->setChecked(true);
        } else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(option));
        }
    }
}

// Waits, events going, until `done` holds or 30 s have passed.
void WaitFor(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&done, &loop] {
        if (done()) loop.quit();
    });
    poll.start(50);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
}

// The run against an earlier data file: the Change column with the root's
// gone directories listed, then the map coloured by growth.
void ShootComparison(frmWalk& window, const QString& shots, const QString& dataFile) {
    CompareController& compare = *window.Comparison();
    compare.Load(ToCorePath(dataFile));
    WaitFor([&compare] { return !compare.Loading(); });
    if (!compare.Comparing()) return;
    window.RightPane()->setCurrentIndex(kContentsTab);
    const QModelIndex rootIndex = window.Model()->index(0, 0);
    window.tvwDirectories_NodeClick(rootIndex);
    WaitFor([&window] { return !window.Listings()->Busy(); });
    SettleThenShot(shots, QStringLiteral("7-compare.png"));
    window.RightPane()->setCurrentIndex(kMapTab);
    if (auto* growth = window.findChild<QAction*>(QStringLiteral("actionMapByGrowth")))
        growth->trigger();
    MapView& map = MapOf(*window.RightPane());
    WaitFor([&map] { return map.PictureCurrent(); });
    SettleThenShot(shots, QStringLiteral("8-map-growth.png"));
    // The Files tab with the Change column, largest growth first.
    window.RightPane()->setCurrentIndex(kFilesTab);
    window.Files()->Table()->sortByColumn(kEntryChangeColumn, Qt::DescendingOrder);
    SettleThenShot(shots, QStringLiteral("15-files-compare.png"));
    // The tabs over files with the change: each file new or modified, what
    // each type and each period added.
    FileViews& views = *window.Views();
    window.RightPane()->setCurrentWidget(views.Largest());
    WaitFor([&views] { return views.Largest()->Current(); });
    SettleThenShot(shots, QStringLiteral("16-largest-compare.png"));
    window.RightPane()->setCurrentWidget(views.Types());
    WaitFor([&views] { return views.Types()->Current(); });
    SettleThenShot(shots, QStringLiteral("17-types-compare.png"));
    window.RightPane()->setCurrentWidget(views.Age());
    WaitFor([&views] { return views.Age()->Current(); });
    SettleThenShot(shots, QStringLiteral("18-age-compare.png"));
}

// The tabs over the run's files: the largest files with the first one
// chosen, the types with the first picked out on the map, the age chart, and
// a find for TOLVANE_AUTORUN_FIND (default "lib").
void ShootFileViews(frmWalk& window, const QString& shots) {
    FileViews& views = *window.Views();
    QTabWidget& pane = *window.RightPane();
    pane.setCurrentWidget(views.Largest());
    WaitFor([&views] { return views.Largest()->Current(); });
    views.Largest()->Table()->selectRow(0);
    SettleThenShot(shots, QStringLiteral("9-largest.png"));
    views.Largest()->SetListing(LargestFilesTab::Listing::kNewest);
    WaitFor([&views] { return views.Largest()->Current(); });
    SettleThenShot(shots, QStringLiteral("9-newest.png"));
    views.Largest()->SetListing(LargestFilesTab::Listing::kLargest);
    WaitFor([&views] { return views.Largest()->Current(); });
    pane.setCurrentWidget(views.Types());
    WaitFor([&views] { return views.Types()->Current(); });
    views.Types()->Table()->selectRow(0);
    SettleThenShot(shots, QStringLiteral("10-types.png"));
    pane.setCurrentWidget(&MapOf(pane));
    WaitFor([&pane] { return MapOf(pane).PictureCurrent(); });
    SettleThenShot(shots, QStringLiteral("11-map-type.png"));
    views.Types()->Table()->clearSelection();
    pane.setCurrentWidget(views.Age());
    WaitFor([&views] { return views.Age()->Current(); });
    SettleThenShot(shots, QStringLiteral("12-age.png"));
    pane.setCurrentWidget(views.Find());
    const QString find = Env("TOLVANE_AUTORUN_FIND");
    views.Find()->Text()->setText(find.isEmpty() ? QStringLiteral("lib") : find);
    WaitFor([&views] { return !views.Find()->Searching(); });
    SettleThenShot(shots, QStringLiteral("13-find.png"));
    pane.setCurrentWidget(&MapOf(pane));
}

// File → History over the remembered runs of the root, the tree compared
// with the oldest, then the Trend tab of the root with its latest point
// hovered.
void ShootHistory(frmWalk& window, const QString& shots) {
    WindowHistory& history = *window.History();
    HistoryController& controller = history.Controller();
    history.historyAction->trigger();
    WaitFor([&controller] { return !controller.Listing(); });
    SettleThenShot(shots, QStringLiteral("16-history.png"));
    // The tree against the oldest remembered run, chosen in the list.
    HistoryDialog& dialog = *history.Dialog();
    if (const int runs = dialog.runList->topLevelItemCount(); runs > 1) {
        dialog.runList->setCurrentItem(dialog.runList->topLevelItem(runs - 1));
        dialog.compareButton->click();
        CompareController& compare = *window.Comparison();
        WaitFor([&compare] { return !compare.Loading(); });
        dialog.hide();
        window.RightPane()->setCurrentIndex(kContentsTab);
        SettleThenShot(shots, QStringLiteral("18-history-compare.png"));
    }
    dialog.hide();
    const QModelIndex rootIndex = window.Model()->index(0, 0);
    window.tvwDirectories->setCurrentIndex(rootIndex);
    window.RightPane()->setCurrentWidget(history.TrendTab());
    WaitFor([&controller] { return !controller.ReadingTrend(); });
    TrendChart& chart = *history.Chart();
    if (chart.PointCount() > 0) {
        const QPointF at = chart.PointAt(chart.PointCount() - 1);
        QCursor::setPos(chart.mapToGlobal(at.toPoint()));
        QMouseEvent move(QEvent::MouseMove, at, chart.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&chart, &move);
    }
    SettleThenShot(shots, QStringLiteral("17-trend.png"));
}

// Find Duplicates: the tab with its first group chosen (the tree's
// Duplicated column beside it), then that group's copies marked on the map.
void ShootDuplicates(frmWalk& window, const QString& shots) {
    DuplicatesTab& tab = *window.Duplicates();
    tab.FindAction()->trigger();
    WaitFor([&tab] { return !tab.Searching(); });
    tab.Table()->selectRow(0);
    SettleThenShot(shots, QStringLiteral("16-duplicates.png"));
    QTabWidget& pane = *window.RightPane();
    pane.setCurrentWidget(&MapOf(pane));
    WaitFor([&pane] { return MapOf(pane).PictureCurrent(); });
    SettleThenShot(shots, QStringLiteral("17-map-duplicates.png"));
}

// Find Duplicates after the run, for the benchmark: its wall time, what it
// found, and how long the event loop was held up at most meanwhile.
void TimeDuplicates(frmWalk& window) {
    DuplicatesTab& tab = *window.Duplicates();
    if (!tab.FindAction()->isEnabled()) return;
    QElapsedTimer sinceTick;
    qint64 longestStall = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, &window,
                     [&] { longestStall = std::max(longestStall, sinceTick.restart() - 10); });
    QElapsedTimer wall;
    wall.start();
    sinceTick.start();
    probe.start();
    tab.FindAction()->trigger();
    if (tab.Searching()) {
        QEventLoop loop;
        QObject::connect(&tab, &DuplicatesTab::SearchEnded, &loop, &QEventLoop::quit);
        loop.exec();
    }
    probe.stop();
    std::fprintf(stderr, "duplicates seconds: %.3f\n", static_cast<double>(wall.elapsed()) / 1000);
    if (const DuplicateAnswer* answer = tab.Answer()) {
        std::fprintf(stderr, "duplicates reclaimable: %llu\n",
                     static_cast<unsigned long long>(answer->result.Reclaimable()));
    }
    std::fprintf(stderr, "duplicates longest stall ms: %lld\n",
                 static_cast<long long>(longestStall));
}

void RunUnattended(frmWalk& window) {
    const QString root = Env("TOLVANE_AUTORUN");
    const QString shots = Env("TOLVANE_SCREENSHOTS");
    if (!shots.isEmpty()) QDir().mkpath(shots);
    SettleThenShot(shots, QStringLiteral("1-start.png"));

    frmSelect& dialog = window.Select();
    ApplyOptions(dialog, Env("TOLVANE_AUTORUN_OPTIONS"));
    dialog.SetDirectoryPath(ToCorePath(QDir(root).absolutePath()));

    if (!shots.isEmpty()) {
        SetMessageHandler([shots](QWidget* parent, const QString& text, const QString& title) {
            QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
            QTimer::singleShot(0, &box, [&box, shots] {
                SettleThenShot(shots, QStringLiteral("4-message.png"));
                box.accept();
            });
            box.exec();
        });
    } else {
        SetMessageHandler([](QWidget*, const QString& text, const QString&) {
            std::fprintf(stderr, "%s\n", qPrintable(text));
        });
    }
    // Catch the run going.
    QTimer running;
    running.setInterval(20);
    QObject::connect(&running, &QTimer::timeout, &window, [&window, &running, shots] {
        if (!window.cmdCancel->isVisible()) return;
        running.stop();
        Shot(shots, QStringLiteral("3-running.png"));
    });
    if (!shots.isEmpty()) running.start();
    // The dialog is answered from inside its own modal loop.
    QTimer::singleShot(0, &dialog, [&dialog, shots] {
        SettleThenShot(shots, QStringLiteral("2-dialog.png"));
        dialog.cmdOK->click();
    });
    // How long the event loop was held up at most while the run went.
    QElapsedTimer sinceTick;
    qint64 longestStall = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, &window,
                     [&] { longestStall = std::max(longestStall, sinceTick.restart() - 10); });
    window.cmdSelect->click();
    sinceTick.start();
    probe.start();
    if (window.Running()) {
        QEventLoop loop;
        QObject::connect(&window, &frmWalk::RunEnded, &loop, &QEventLoop::quit);
        loop.exec();
    }
    probe.stop();
    std::fprintf(stderr, "run seconds: %.3f\n", window.LastRunSeconds());
    std::fprintf(stderr, "longest stall ms: %lld\n", static_cast<long long>(longestStall));
    if (Env("TOLVANE_AUTORUN_OPTIONS")
            .split(QLatin1Char(','))
            .contains(QLatin1String("duplicates")))
        TimeDuplicates(window);

    if (!shots.isEmpty()) {
        const QModelIndex rootIndex = window.Model()->index(0, 0);
        if (rootIndex.isValid()) {
            window.tvwDirectories->setCurrentIndex(rootIndex);
            window.tvwDirectories_NodeClick(rootIndex);
        }
        SettleThenShot(shots, QStringLiteral("5-after-run.png"));
        if (window.LastOutcome() == RunOutcome::kCompleted) {
            // The map of the run, with the root outlined, once it is painted.
            window.RightPane()->setCurrentIndex(kMapTab);
            MapView& map = MapOf(*window.RightPane());
            QEventLoop loop;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &loop, [&map, &loop] {
                if (map.PictureCurrent()) loop.quit();
            });
            poll.start(50);
            QTimer::singleShot(30000, &loop, &QEventLoop::quit);
            loop.exec();
            SettleThenShot(shots, QStringLiteral("6-map.png"));
            // The root's entries under Files.
            window.RightPane()->setCurrentIndex(kFilesTab);
            SettleThenShot(shots, QStringLiteral("14-files.png"));
            ShootFileViews(window, shots);
            ShootDuplicates(window, shots);
            const QString compare = Env("TOLVANE_AUTORUN_COMPARE");
            if (!compare.isEmpty()) ShootComparison(window, shots, compare);
            if (!Env("TOLVANE_AUTORUN_HISTORY").isEmpty()) ShootHistory(window, shots);
        }
    }
    const RunOutcome outcome = window.LastOutcome();
    QCoreApplication::exit(outcome == RunOutcome::kCompleted   ? 0
                           : outcome == RunOutcome::kCancelled ? 130
                                                               : 1);
}

}  // namespace

void StartUnattendedIfAsked(frmWalk& window) {
    if (Env("TOLVANE_AUTORUN").isEmpty()) return;
    QTimer::singleShot(0, &window, [&window] { RunUnattended(window); });
}

}  // namespace tolvane::ui
