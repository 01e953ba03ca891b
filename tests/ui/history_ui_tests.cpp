// The history of runs in the window: "Remember this run" and what it
// records, File → History's list, comparing with a remembered run, the
// Trend tab, and retention. The earlier runs are walks of a fixture tree
// written through the history layer, at times the test chooses.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include "history/history_database.h"
#include "history/run_times.h"
#include "tests/fixture_tree.h"
#include "tests/quiet_host.h"
#include "tests/ui/run_wait.h"
#include "tests/ui/tree_rows.h"
#include "tests/ui/window_test.h"
#include "ui/compare/compare_controller.h"
#include "ui/dialogs/frm_select.h"
#include "ui/history/history_controller.h"
#include "ui/history/history_dialog.h"
#include "ui/history/trend_chart.h"
#include "ui/history/window_history.h"
#include "ui/tree/tree_columns.h"
#include "ui/tree/tree_model.h"
#include "ui/window/frm_walk.h"

using tolvane::HistoryDatabase;
using tolvane::RunOutcome;
using tolvane::testing::ChildNamed;
using tolvane::testing::FixtureTree;
using tolvane::testing::NameOf;
using tolvane::testing::NamesWith;
using tolvane::ui::HistoryController;
using tolvane::ui::HistoryDialog;
using tolvane::ui::HistorySettings;
using tolvane::ui::kShareColumn;

namespace {

constexpr std::int64_t kDay = 86400;
// 2020-12-01T03:00:00 UTC: the first remembered run; the second a day on.
constexpr std::int64_t kFirstRun = 1606791600;

// Walks `root` as the command line does and remembers it as run at `when`.
void Remember(const std::string& database, const std::string& root, std::int64_t when,
              tolvane::Measure measure = tolvane::Measure::kLength) {
    tolvane::testing::QuietHost host;
    host.settings.rootDirectory = root;
    host.settings.unit = tolvane::UnitChoice::kBytes;
    tolvane::WalkRun run(host);
    QCOMPARE(run.Run(), RunOutcome::kCompleted);
    tolvane::RunFacts facts;
    facts.root = host.tree.Tag(host.tree.Root());
    facts.started = when;
    facts.ended = when + 5;
    facts.measure = measure;
    facts.total = host.tree.Shown(host.tree.Root());
    facts.files = host.tree.Files(host.tree.Root());
    facts.directories = host.tree.Size();
    HistoryDatabase(database, true).Record(facts, host.tree);
}

QString TimeText(std::int64_t when) { return QString::fromStdString(tolvane::RunTimeText(when)); }

}  // namespace

class HistoryWindowTest : public WindowTest {
    Q_OBJECT

  private:
    QTemporaryDir dir_;
    std::string database_;

    const QAbstractItemModel& M() const { return *w_->Model(); }
    QModelIndex Root() const { return M().index(0, 0); }
    QStringList Rows(int column) const { return NamesWith(M(), Root(), column); }
    HistoryController& History() const { return w_->History()->Controller(); }
    // The window keeps its history in `database` for this test only.
    void UseDatabase(const std::string& database, int keep = 0,
                     HistorySettings::Period period = HistorySettings::Period::kDays) {
        HistorySettings s = History().Settings();
        s.database = database;
        s.keep = keep;
        s.period = period;
        History().SetSettings(s, false);
    }
    void Walk(const std::string& root, bool remember) {
        w_->Select().cbSummary->setChecked(false);
        w_->Select().obUOM[2]->setChecked(true);  // Bytes
        w_->Select().cbRemember->setChecked(remember);
        QSignalSpy recorded(&History(), &HistoryController::Recorded);
        w_->WalkDirectory(root);
        tolvane::testing::WaitForRun(*w_);
        QCOMPARE(w_->LastOutcome(), RunOutcome::kCompleted);
        if (remember) QTRY_COMPARE_WITH_TIMEOUT(recorded.count(), 1, 60000);
    }
    // Two remembered runs, a day apart; the fixture then as it is now.
    // Run 1: grown 100, shrunk 500, same 50, oldname 70 (720). Run 2: grown
    // 300 (920). Now: grown 500, shrunk 200, same 50, new 10 (760).
    void MakeHistory(FixtureTree& t) {
        t.File("grown/f", 100);
        t.File("shrunk/f", 500);
        t.File("same/f", 50);
        t.File("oldname/f", 70);
        Remember(database_, t.Root(), kFirstRun);
        t.File("grown/f", 300);
        Remember(database_, t.Root(), kFirstRun + kDay);
        t.File("grown/f", 500);
        t.File("shrunk/f", 200);
        t.File("new/f", 10);
        tolvane::testing::RemoveTree(t.Path("oldname"));
    }
    HistoryDialog* OpenHistory() {
        QSignalSpy listed(&History(), &HistoryController::RunsListed);
        Action("actionHistory")->trigger();
        auto* dialog = w_->History()->Dialog();
        [&] { QVERIFY(dialog && dialog->isVisible()); }();
        [&] { QTRY_COMPARE_WITH_TIMEOUT(listed.count(), 1, 60000); }();
        return dialog;
    }
    QStringList ListedRuns(const HistoryDialog& dialog) const {
        QStringList out;
        for (int r = 0; r < dialog.runList->topLevelItemCount(); ++r) {
            const QTreeWidgetItem* item = dialog.runList->topLevelItem(r);
            out << item->text(0) + QLatin1Char(' ') + item->text(1) + QLatin1Char(' ') +
                       item->text(2);
        }
        return out;
    }
    void WaitForComparison() {
        QTRY_VERIFY_WITH_TIMEOUT(!w_->Comparison()->Loading(), 60000);
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QLatin1Char('\n'))));
        QVERIFY(w_->Comparison()->Comparing());
    }
    tolvane::ui::TrendChart* ShowTrendOf(const char* child) {
        QSignalSpy read(&History(), &HistoryController::TrendRead);
        const QModelIndex index = child ? ChildNamed(M(), Root(), QLatin1String(child)) : Root();
        w_->tvwDirectories->setCurrentIndex(index);
        w_->RightPane()->setCurrentWidget(w_->History()->TrendTab());
        [&] { QTRY_VERIFY_WITH_TIMEOUT(read.count() >= 1, 60000); }();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!History().ReadingTrend(), 60000); }();
        return w_->History()->Chart();
    }

  private slots:
    void init() {
        QVERIFY(dir_.isValid());
        database_ = dir_.filePath(QStringLiteral("history.sqlite")).toStdString();
        std::remove(database_.c_str());
        OpenWindow();
        UseDatabase(database_);
    }
    void cleanup() { CloseWindow(); }

    // "Remember this run" starts off before the first use and on once the
    // database is there; a walk with it on is remembered with the walk's
    // totals, one with it off leaves no database behind.
    void rememberOption() {
        FixtureTree t;
        t.File("a/f", 300);
        t.File("b/f", 40);
        QVERIFY(!w_->Select().cbRemember->isChecked());
        QCOMPARE(w_->Select().cbRemember->text(), QStringLiteral("Remember this run"));
        Walk(t.Root(), false);
        QVERIFY(!HistoryDatabase::Exists(database_));

        Walk(t.Root(), true);
        QVERIFY(messages_.isEmpty());
        {
            const HistoryDatabase db(database_, false);
            const auto runs = db.Runs(std::string_view(t.Root()));
            QCOMPARE(runs.size(), std::size_t{1});
            QCOMPARE(runs[0].facts.total, std::uint64_t{340});
            QCOMPARE(runs[0].facts.directories, std::uint64_t{3});
            const tolvane::DataFile data =
                db.ReadRun(runs[0].id, tolvane::ChooseSizeUnit(tolvane::UnitChoice::kBytes));
            QCOMPARE(data.Size(), std::size_t{3});
        }

        // A new window finds the database and starts with the option on.
        CloseWindow();
        OpenWindow();
        UseDatabase(database_);
        QVERIFY(w_->Select().cbRemember->isChecked());
    }

    // Closing the window while a record goes on waits for it: the run is
    // there once the window is gone.
    void endWaitsForRecord() {
        FixtureTree t;
        t.File("a/f", 10);
        std::mutex mutex;
        std::condition_variable closing;
        bool closed = false;
        // The record holds before its commit until the window is closing.
        HistoryDatabase::SetRecordHook([&](std::string_view point) {
            if (point != "commit") return;
            std::unique_lock lock(mutex);
            closing.wait(lock, [&] { return closed; });
        });
        w_->Select().cbSummary->setChecked(false);
        w_->Select().cbRemember->setChecked(true);
        w_->WalkDirectory(t.Root());
        tolvane::testing::WaitForRun(*w_);
        QVERIFY(History().Recording());
        {
            const std::lock_guard lock(mutex);
            closed = true;
        }
        closing.notify_all();
        CloseWindow();
        HistoryDatabase::SetRecordHook({});
        const HistoryDatabase db(database_, false);
        QCOMPARE(db.Runs(std::string_view(t.Root())).size(), std::size_t{1});
    }

    // A record that cannot be written says why in a message; the window
    // goes on and the next walk starts as usual.
    void recordFault() {
        FixtureTree t;
        t.File("a/f", 10);
        const std::string notADirectory = t.File("plain", 1);
        UseDatabase(notADirectory + "/history.sqlite");
        Walk(t.Root(), true);
        QCOMPARE(messages_.size(), 1);
        QVERIFY2(messages_[0].startsWith(QStringLiteral("The run could not be remembered")),
                 qPrintable(messages_[0]));
        QVERIFY(w_->cmdSelect->isEnabled());
        messages_.clear();
        UseDatabase(database_);
        Walk(t.Root(), true);
        QVERIFY(messages_.isEmpty());
    }

    // File → History lists the root's runs newest first, each with its
    // total and its change since the one before; another root's runs stay
    // out; a root with none says so.
    void historyList() {
        FixtureTree t, other;
        MakeHistory(t);
        other.File("x/f", 5);
        Remember(database_, other.Root(), kFirstRun + 2 * kDay);
        Walk(t.Root(), false);
        HistoryDialog* dialog = OpenHistory();
        QCOMPARE(ListedRuns(*dialog),
                 (QStringList{TimeText(kFirstRun + kDay) + QStringLiteral(" 920 B +200 B"),
                              TimeText(kFirstRun) + QStringLiteral(" 720 B first")}));
        QCOMPARE(dialog->status->text(), QStringLiteral("2 runs remembered."));
        QVERIFY(dialog->compareButton->isEnabled());

        FixtureTree empty;
        Walk(empty.Root(), false);
        dialog = OpenHistory();
        QCOMPARE(dialog->runList->topLevelItemCount(), 0);
        QVERIFY(dialog->status->text().startsWith(QStringLiteral("No run of this directory")));
        QVERIFY(!dialog->compareButton->isEnabled());
    }

    // Compare with Remembered Run shows the Change column against that run
    // as a data file of it would, whichever run is chosen.
    void compareWithRun_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QString>("rootChange");
        QTest::newRow("latest") << 0
                                << QStringList{"grown=+200 B", "new=new", "same=0 B",
                                               "shrunk=-300 B"}
                                << QStringLiteral("-160 B");
        QTest::newRow("first") << 1
                               << QStringList{"grown=+400 B", "new=new", "same=0 B",
                                              "shrunk=-300 B"}
                               << QStringLiteral("+40 B");
    }
    void compareWithRun() {
        QFETCH(int, row);
        QFETCH(QStringList, changes);
        QFETCH(QString, rootChange);
        FixtureTree t;
        MakeHistory(t);
        Walk(t.Root(), false);
        HistoryDialog* dialog = OpenHistory();
        QSignalSpy changed(w_->Comparison(), &tolvane::ui::CompareController::ComparisonChanged);
        dialog->runList->setCurrentItem(dialog->runList->topLevelItem(row));
        dialog->compareButton->click();
        WaitForComparison();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(M().headerData(kShareColumn, Qt::Horizontal).toString(), QStringLiteral("Change"));
        QCOMPARE(Rows(kShareColumn), changes);
        QCOMPARE(Root().siblingAtColumn(kShareColumn).data().toString(), rootChange);
        const std::int64_t when = row == 0 ? kFirstRun + kDay : kFirstRun;
        QCOMPARE(w_->Comparison()->ComparedName(), QStringLiteral("the run of ") + TimeText(when));
        // Files modified since the run started count as changed in the tabs.
        QCOMPARE(w_->Comparison()->ComparedTime(), std::optional<tolvane::FileTime>(when));
        // The growth map and the other views follow the same comparison.
        QVERIFY(Action("actionMapByGrowth")->isEnabled());
        Action("actionStopCompare")->trigger();
        QVERIFY(!w_->Comparison()->Comparing());
    }

    // A run that counted the space on disk, compared with one that counts
    // lengths: compared, after a warning that names both.
    void compareOtherMeasure() {
        FixtureTree t;
        t.File("a/f", 10);
        Remember(database_, t.Root(), kFirstRun, tolvane::Measure::kAllocated);
        Walk(t.Root(), false);
        HistoryDialog* dialog = OpenHistory();
        dialog->compareButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w_->Comparison()->Loading(), 60000);
        QCOMPARE(messages_,
                 QStringList{QStringLiteral("the run of ") + TimeText(kFirstRun) +
                             QStringLiteral(" counted the space on disk, and this run counts "
                                            "lengths: each change mixes the two.")});
        QVERIFY(w_->Comparison()->Comparing());
    }

    // The Trend tab: the selected directory's total at each run on a time
    // axis, the point's run and total when hovered, and a click compares
    // with that run.
    void trendTab() {
        FixtureTree t;
        MakeHistory(t);
        Walk(t.Root(), false);
        QCOMPARE(w_->RightPane()->tabText(w_->RightPane()->indexOf(w_->History()->TrendTab())),
                 QStringLiteral("Trend"));
        tolvane::ui::TrendChart* chart = ShowTrendOf("grown");
        QCOMPARE(chart->PointCount(), 2);
        QCOMPARE(chart->PointText(0), TimeText(kFirstRun) + QStringLiteral(": 100 B"));
        QCOMPARE(chart->PointText(1), TimeText(kFirstRun + kDay) + QStringLiteral(": 300 B"));
        // Later and larger: to the right and higher.
        QVERIFY(chart->PointAt(1).x() > chart->PointAt(0).x());
        QVERIFY(chart->PointAt(1).y() < chart->PointAt(0).y());
        QVERIFY(w_->History()->TrendLabel()->text().contains(QStringLiteral("2 remembered runs")));

        // The move as the widget gets it: QTest's moves the pointer, which
        // the offscreen platform does not turn into an event.
        const QPointF at = chart->PointAt(1);
        QMouseEvent move(QEvent::MouseMove, at, chart->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(chart, &move);
        QCOMPARE(chart->Hovered(), 1);
        QCOMPARE(chart->toolTip(), chart->PointText(1));

        QTest::mouseClick(chart, Qt::LeftButton, {}, chart->PointAt(0).toPoint());
        WaitForComparison();
        QCOMPARE(w_->Comparison()->ComparedName(),
                 QStringLiteral("the run of ") + TimeText(kFirstRun));
        QCOMPARE(Rows(kShareColumn),
                 (QStringList{"grown=+400 B", "new=new", "same=0 B", "shrunk=-300 B"}));

        // A directory no run saw: its points say it was not there.
        chart = ShowTrendOf("new");
        QCOMPARE(chart->PointCount(), 2);
        QCOMPARE(chart->PointText(0), TimeText(kFirstRun) + QStringLiteral(": not there"));

        // Directories asked for one after another (an arrow key held): one
        // answer, for the last.
        QSignalSpy read(&History(), &HistoryController::TrendRead);
        History().ReadTrend(t.Path("grown"));
        History().ReadTrend(t.Path("same"));
        History().ReadTrend(t.Path("shrunk"));
        QTRY_VERIFY_WITH_TIMEOUT(!History().ReadingTrend(), 60000);
        QCOMPARE(read.count(), 1);
        QCOMPARE(History().TrendPath(), t.Path("shrunk"));
        QCOMPARE(chart->PointText(1), TimeText(kFirstRun + kDay) + QStringLiteral(": 500 B"));
    }

    // Every point lies inside the chart, the largest near its top, whatever
    // the totals (a top rounded below the largest drew it off the chart).
    void trendChartScale_data() {
        QTest::addColumn<QList<quint64>>("totals");
        QTest::newRow("bytes") << QList<quint64>{100, 300};
        QTest::newRow("just below a power of ten") << QList<quint64>{0, 980};
        QTest::newRow("mebibytes") << QList<quint64>{4800000, 10300000};
        QTest::newRow("one run") << QList<quint64>{7};
        QTest::newRow("all zero") << QList<quint64>{0, 0};
        QTest::newRow("near 2^64") << QList<quint64>{1, 18000000000000000000ull};
    }
    void trendChartScale() {
        QFETCH(QList<quint64>, totals);
        tolvane::ui::TrendChart chart;
        chart.resize(400, 300);
        std::vector<HistoryDatabase::TrendPoint> points;
        for (qsizetype i = 0; i < totals.size(); ++i) {
            HistoryDatabase::TrendPoint p;
            p.run.facts.started = kFirstRun + i * kDay;
            p.total = totals[i];
            p.present = true;
            points.push_back(p);
        }
        chart.SetPoints(points);
        double highest = chart.height();
        for (int i = 0; i < chart.PointCount(); ++i) {
            QVERIFY2(QRectF(chart.rect()).contains(chart.PointAt(i)),
                     qPrintable(QString::number(i)));
            highest = std::min(highest, chart.PointAt(i).y());
        }
        const bool allZero = *std::max_element(totals.begin(), totals.end()) == 0;
        if (!allZero) QVERIFY(highest < chart.height() / 2.0);
    }

    // A tree no run remembered: an empty chart that says why.
    void trendWithoutHistory() {
        FixtureTree t;
        t.File("a/f", 10);
        Walk(t.Root(), false);
        tolvane::ui::TrendChart* chart = ShowTrendOf(nullptr);
        QCOMPARE(chart->PointCount(), 0);
        QVERIFY(w_->History()->TrendLabel()->text().startsWith(
            QStringLiteral("No remembered run holds")));
    }

    // Runs older than the retention are forgotten once a record is done;
    // the new run stays.
    void retention() {
        FixtureTree t;
        MakeHistory(t);
        UseDatabase(database_, 1, HistorySettings::Period::kMonths);
        Walk(t.Root(), true);
        const HistoryDatabase db(database_, false);
        const auto runs = db.Runs(std::string_view(t.Root()));
        QCOMPARE(runs.size(), std::size_t{1});
        QCOMPARE(runs[0].facts.total, std::uint64_t{760});
    }
};

QTEST_MAIN(HistoryWindowTest)
#include "history_ui_tests.moc"
