// The tabs over a run's files: Largest Files, Types, Age and Find, on a
// small tree with known sizes, types and times, driven as a user would drive
// them, and what they do to the tree and the map.
#include <fcntl.h>
#include <sys/stat.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "analysis/age_chart.h"
#include "tests/fixture_tree.h"
#include "tests/ui/run_wait.h"
#include "tests/ui/tree_rows.h"
#include "tests/ui/window_test.h"
#include "ui/compare/compare_controller.h"
#include "ui/dialogs/frm_select.h"
#include "ui/map/map_pane.h"
#include "ui/map/map_view.h"
#include "ui/tree/tree_columns.h"
#include "ui/tree/tree_model.h"
#include "ui/views/age_chart_view.h"
#include "ui/views/age_tab.h"
#include "ui/views/age_table_model.h"
#include "ui/views/file_views.h"
#include "ui/views/find_model.h"
#include "ui/views/find_tab.h"
#include "ui/views/largest_files_model.h"
#include "ui/views/largest_files_tab.h"
#include "ui/views/types_model.h"
#include "ui/views/types_tab.h"
#include "ui/window/scan_menu.h"

using tolvane::FileTime;
using tolvane::RunOutcome;
using tolvane::testing::FixtureTree;
using tolvane::testing::NameOf;
using tolvane::testing::Q;
using tolvane::testing::Unisolated;
using tolvane::ui::AgeTableModel;
using tolvane::ui::FileViews;
using tolvane::ui::FindModel;
using tolvane::ui::LargestFilesModel;
using tolvane::ui::MapView;
using tolvane::ui::TypesModel;

namespace {

constexpr FileTime kDay = 86400;

FileTime Now() { return static_cast<FileTime>(std::time(nullptr)); }

// Noon of a day, local time.
FileTime LocalNoon(int year, int month, int day) {
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = 12;
    parts.tm_isdst = -1;
    return static_cast<FileTime>(std::mktime(&parts));
}

void SetModified(const std::string& path, FileTime t) {
    const timespec times[2] = {{t, 0}, {t, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

QStringList ColumnOf(const QAbstractItemModel& m, int column) {
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r) out << Unisolated(m.index(r, column).data().toString());
    return out;
}

}  // namespace

class FileViewsTest : public WindowTest {
    Q_OBJECT

    FixtureTree t_;

    // root: docs/report.pdf 50,000 (2019), docs/notes.txt 3,000 (2019),
    // docs/old/scan.pdf 20,000 (2015), media/clip.mp4 120,000 (10 days ago),
    // media/photo.jpg 8,000 (40 days ago), media/Photo2.JPG 9,000 (2014),
    // media/hole.img 1,000,000 without blocks (now), "line\nbreak.txt" 1,000
    // (now).
    void MakeTree() {
        SetModified(t_.File("docs/report.pdf", 50'000), LocalNoon(2019, 6, 15));
        SetModified(t_.File("docs/notes.txt", 3'000), LocalNoon(2019, 2, 1));
        SetModified(t_.File("docs/old/scan.pdf", 20'000), LocalNoon(2015, 3, 1));
        SetModified(t_.File("media/clip.mp4", 120'000), Now() - 10 * kDay);
        SetModified(t_.File("media/photo.jpg", 8'000), Now() - 40 * kDay);
        SetModified(t_.File("media/Photo2.JPG", 9'000), LocalNoon(2014, 8, 1));
        t_.SparseFile("media/hole.img", 1'000'000);
        t_.File("line\nbreak.txt", 1'000);
    }

    void Walk() {
        w_->Select().cbSummary->setChecked(false);
        w_->Select().obUOM[2]->setChecked(true);  // bytes, as the data file below
        w_->WalkDirectory(t_.Root());
        QCOMPARE(tolvane::testing::WaitForRun(*w_), RunOutcome::kCompleted);
    }

    FileViews& Views() { return *w_->Views(); }
    tolvane::ui::LargestFilesTab& Largest() { return *Views().Largest(); }
    LargestFilesModel& LargestRows() { return *Largest().Model(); }
    MapView& Map() { return tolvane::ui::MapOf(*w_->RightPane()); }

    QModelIndex TreeIndex(const QString& path) {
        QModelIndex at = w_->Model()->index(0, 0);
        for (const QString& name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            at = tolvane::testing::ChildNamed(*w_->Model(), at, name);
        }
        return at;
    }
    QString CurrentTreeName() { return NameOf(w_->tvwDirectories->currentIndex()); }
    void SelectInTree(const QString& path) {
        const QModelIndex index = TreeIndex(path);
        QVERIFY(index.isValid());
        w_->tvwDirectories->setCurrentIndex(index);
    }
    int LargestRowNamed(const QString& name) {
        const QStringList names = ColumnOf(LargestRows(), LargestFilesModel::kName);
        return static_cast<int>(names.indexOf(name));
    }

  private slots:
    void init() {
        OpenWindow();
        MakeTree();
    }
    void cleanup() { CloseWindow(); }

    // The tabs sit after the pane's own, and say they fill when a run ends
    // until one has.
    void tabsWaitForACompletedRun() {
        QTabWidget& pane = *w_->RightPane();
        QCOMPARE(pane.tabText(pane.indexOf(&Largest())), QStringLiteral("Largest Files"));
        QCOMPARE(pane.indexOf(Views().Types()), pane.indexOf(&Largest()) + 1);
        QCOMPARE(pane.indexOf(Views().Age()), pane.indexOf(&Largest()) + 2);
        QCOMPARE(pane.indexOf(Views().Find()), pane.indexOf(&Largest()) + 3);
        QVERIFY(Largest().Status()->text().contains(QStringLiteral("when a run completes")));
        QVERIFY(Views().Find()->Status()->text().contains(QStringLiteral("when a run completes")));
        w_->WalkDirectory(t_.Root());
        QVERIFY(w_->Running());
        QVERIFY(Largest().Status()->text().contains(QStringLiteral("when the run completes")));
        QCOMPARE(LargestRows().rowCount(), 0);
        QCOMPARE(tolvane::testing::WaitForRun(*w_), RunOutcome::kCompleted);
        QTRY_VERIFY(Largest().Current());
        QCOMPARE(LargestRows().rowCount(), 8);
    }

    // Every file, largest first, with its size in the Size column's units,
    // type, time and directory; each column sorts, the newest and the
    // oldest a click away.
    void largestFilesValuesAndSorting() {
        Walk();
        QTRY_VERIFY(Largest().Current());
        QCOMPARE(ColumnOf(LargestRows(), LargestFilesModel::kName),
                 QStringList({"hole.img", "clip.mp4", "report.pdf", "scan.pdf", "Photo2.JPG",
                              "photo.jpg", "notes.txt", "line\u240abreak.txt"}));
        QCOMPARE(ColumnOf(LargestRows(), LargestFilesModel::kSize),
                 QStringList({"977 KiB", "117 KiB", "48.8 KiB", "19.5 KiB", "8.79 KiB", "7.81 KiB",
                              "2.93 KiB", "1000 B"}));
        QCOMPARE(ColumnOf(LargestRows(), LargestFilesModel::kType).mid(0, 3),
                 QStringList({".img", ".mp4", ".pdf"}));
        QCOMPARE(ColumnOf(LargestRows(), LargestFilesModel::kPath).at(2), Q(t_.Path("docs") + "/"));
        // Written as the tree and the Files tab write times.
        QCOMPARE(ColumnOf(LargestRows(), LargestFilesModel::kModified).at(2),
                 QLocale().toString(QDateTime::fromSecsSinceEpoch(LocalNoon(2019, 6, 15)),
                                    QLocale::ShortFormat));
        QVERIFY(Largest().Table()->horizontalHeader()->sectionSize(LargestFilesModel::kModified) >
                Largest().Table()->fontMetrics().horizontalAdvance(
                    ColumnOf(LargestRows(), LargestFilesModel::kModified).at(2)));
        QVERIFY(Largest().Status()->text().startsWith(QStringLiteral("The 8 largest of 8 files")));

        QHeaderView& header = *Largest().Table()->horizontalHeader();
        header.setSortIndicator(LargestFilesModel::kModified, Qt::AscendingOrder);
        QCOMPARE(ColumnOf(LargestRows(), LargestFilesModel::kName).first(),
                 QStringLiteral("Photo2.JPG"));
        header.setSortIndicator(LargestFilesModel::kModified, Qt::DescendingOrder);
        const QStringList newest = ColumnOf(LargestRows(), LargestFilesModel::kName);
        QVERIFY(newest.indexOf("clip.mp4") < newest.indexOf("photo.jpg"));
        QCOMPARE(newest.last(), QStringLiteral("Photo2.JPG"));
        header.setSortIndicator(LargestFilesModel::kName, Qt::AscendingOrder);
        QCOMPARE(ColumnOf(LargestRows(), LargestFilesModel::kName).first(),
                 QStringLiteral("clip.mp4"));
        header.setSortIndicator(LargestFilesModel::kType, Qt::AscendingOrder);
        QCOMPARE(ColumnOf(LargestRows(), LargestFilesModel::kType).first(), QStringLiteral(".img"));
        header.setSortIndicator(LargestFilesModel::kSize, Qt::AscendingOrder);
        QCOMPARE(ColumnOf(LargestRows(), LargestFilesModel::kSize).first(),
                 QStringLiteral("1000 B"));
    }

    // Choosing a file selects its directory in the tree and outlines the
    // file on the map; the sort keeps the chosen row selected.
    void largestFileSelectionReachesTreeAndMap() {
        Walk();
        QTRY_VERIFY(Largest().Current());
        w_->RightPane()->setCurrentWidget(&Largest());
        const int scan = LargestRowNamed("scan.pdf");
        Largest().Table()->selectRow(scan);
        QCOMPARE(CurrentTreeName(), QStringLiteral("old"));
        const tolvane::FileRef ref = LargestRows().RowAt(scan).ref;
        QVERIFY(Map().HasOutlinedFile());
        QCOMPARE(Map().OutlinedFile(), ref.file);
        QCOMPARE(Map().Selected(), ref.dir);
        Largest().Table()->horizontalHeader()->setSortIndicator(LargestFilesModel::kName,
                                                                Qt::AscendingOrder);
        const int row = Largest().Table()->currentIndex().row();
        QCOMPARE(LargestRows().RowAt(row).ref, ref);
        // Another directory chosen in the tree ends the file's outline.
        SelectInTree(QStringLiteral("media"));
        QVERIFY(!Map().HasOutlinedFile());
    }

    // The toggle limits the list and the chart to the selected directory's
    // subtree, and follows the tree's selection while it is on.
    void subtreeToggleFollowsTheTree() {
        Walk();
        SelectInTree(QStringLiteral("docs"));
        Largest().SubtreeToggle()->setChecked(true);
        QTRY_VERIFY(Largest().Current());
        QCOMPARE(ColumnOf(LargestRows(), LargestFilesModel::kName),
                 QStringList({"report.pdf", "scan.pdf", "notes.txt"}));
        QVERIFY(Largest().Status()->text().contains(Q(t_.Path("docs") + "/")));
        SelectInTree(QStringLiteral("docs/old"));
        QTRY_VERIFY(Largest().Current());
        QCOMPARE(ColumnOf(LargestRows(), LargestFilesModel::kName), QStringList({"scan.pdf"}));

        tolvane::ui::AgeTab& age = *Views().Age();
        age.SubtreeToggle()->setChecked(true);
        QTRY_VERIFY(age.Current());
        QCOMPARE(age.Chart()->BarCount() > 0, true);
        std::uint64_t total = 0;
        for (int i = 0; i < age.Chart()->BarCount(); ++i) {
            if (age.Chart()->BarAt(i).month == 0) total += age.Chart()->BarAt(i).total;
        }
        QCOMPARE(total, 20'000u);
        Largest().SubtreeToggle()->setChecked(false);
        QTRY_VERIFY(Largest().Current());
        QCOMPARE(LargestRows().rowCount(), 8);
    }

    // Space on disk: the sparse file takes almost nothing and drops.
    void viewsFollowTheShownTotal() {
        Walk();
        QTRY_VERIFY(Largest().Current());
        QCOMPARE(ColumnOf(LargestRows(), LargestFilesModel::kName).first(),
                 QStringLiteral("hole.img"));
        Action("actionSpaceOnDisk")->trigger();
        QTRY_VERIFY(Largest().Current());
        QCOMPARE(ColumnOf(LargestRows(), LargestFilesModel::kName).first(),
                 QStringLiteral("clip.mp4"));
        QVERIFY(ColumnOf(LargestRows(), LargestFilesModel::kName).indexOf("hole.img") >= 5);
        QTRY_VERIFY(Views().Types()->Current());
        QCOMPARE(ColumnOf(*Views().Types()->Model(), TypesModel::kType).first(),
                 QStringLiteral(".mp4"));
    }

    // The map measures what the tree shows, both ways, and keeps its zoom:
    // on disk the sparse file takes almost nothing and the legend leads with
    // another type; a run started on disk has its map on disk from the start.
    void mapFollowsTheShownTotal() {
        Walk();
        Action("actionMap")->trigger();
        const tolvane::DirectoryTree& tree = w_->Store();
        auto leadingType = [this] {
            const tolvane::ui::MapData& data = *Map().Data();
            return QString::fromStdString(data.types.Label(data.types.Ranked().front().type));
        };
        auto mapShows = [&](tolvane::Measure measure) {
            const tolvane::ui::MapData* data = Map().Data();
            return data != nullptr && data->tree.Shown() == measure && Map().PictureCurrent();
        };
        QTRY_VERIFY(mapShows(tolvane::Measure::kLength));
        QCOMPARE(leadingType(), QStringLiteral(".img"));
        QCOMPARE(Map().Data()->tree.Bytes(0), tree.Shown(tree.Root()));
        SelectInTree(QStringLiteral("docs"));
        Map().ZoomInto(Map().Selected());
        const tolvane::DirIndex zoomed = Map().Root();
        QVERIFY(zoomed != 0);

        Action("actionSpaceOnDisk")->trigger();
        QTRY_VERIFY(mapShows(tolvane::Measure::kAllocated));
        QCOMPARE(leadingType(), QStringLiteral(".mp4"));
        QCOMPARE(Map().Data()->tree.Bytes(0), tree.Shown(tree.Root()));
        QVERIFY(tree.Shown(tree.Root()) < tree.Bytes(tree.Root()));
        QCOMPARE(Map().Root(), zoomed);

        Action("actionLengthOfFiles")->trigger();
        QTRY_VERIFY(mapShows(tolvane::Measure::kLength));
        QCOMPARE(leadingType(), QStringLiteral(".img"));

        Action("actionSpaceOnDisk")->trigger();
        Walk();
        QTRY_VERIFY(mapShows(tolvane::Measure::kAllocated));
        QCOMPARE(leadingType(), QStringLiteral(".mp4"));
    }

    // Every type with its total, share, files and largest file; selecting
    // one picks it out on the map, nothing selected shows all again; a
    // double-click lists its largest files, with a way back to all.
    void typesTableHighlightAndList() {
        Walk();
        tolvane::ui::TypesTab& types = *Views().Types();
        QTRY_VERIFY(types.Current());
        TypesModel& rows = *types.Model();
        QCOMPARE(ColumnOf(rows, TypesModel::kType),
                 QStringList({".img", ".mp4", ".pdf", ".jpg", ".txt"}));
        QCOMPARE(ColumnOf(rows, TypesModel::kTotal).at(2), QStringLiteral("68.4 KiB"));
        QCOMPARE(ColumnOf(rows, TypesModel::kFiles).at(3), QStringLiteral("2"));
        QCOMPARE(ColumnOf(rows, TypesModel::kShare).at(1), QStringLiteral("9.9%"));
        QCOMPARE(rows.index(1, TypesModel::kShare).data(tolvane::ui::kSharePermilleRole).toInt(),
                 99);
        QVERIFY(ColumnOf(rows, TypesModel::kLargest).at(2).startsWith("report.pdf"));
        QHeaderView& header = *types.Table()->horizontalHeader();
        header.setSortIndicator(TypesModel::kFiles, Qt::DescendingOrder);
        QCOMPARE(ColumnOf(rows, TypesModel::kFiles).first(), QStringLiteral("2"));
        header.setSortIndicator(TypesModel::kType, Qt::AscendingOrder);
        QCOMPARE(ColumnOf(rows, TypesModel::kType).first(), QStringLiteral(".img"));
        QCOMPARE(ColumnOf(rows, TypesModel::kType).last(), QStringLiteral(".txt"));

        QVERIFY(!Map().Highlight().has_value());
        const int pdf = static_cast<int>(ColumnOf(rows, TypesModel::kType).indexOf(".pdf"));
        types.Table()->selectRow(pdf);
        QVERIFY(Map().Highlight().has_value());
        QCOMPARE(*Map().Highlight(), rows.RowAt(pdf).type);
        QTRY_VERIFY(Map().PictureCurrent());
        types.Table()->clearSelection();
        QVERIFY(!Map().Highlight().has_value());

        emit types.Table()->doubleClicked(rows.index(pdf, TypesModel::kType));
        QCOMPARE(w_->RightPane()->currentWidget(), &Largest());
        QTRY_VERIFY(Largest().Current());
        QCOMPARE(ColumnOf(LargestRows(), LargestFilesModel::kName),
                 QStringList({"report.pdf", "scan.pdf"}));
        QVERIFY(Largest().ShowAllButton()->isVisibleTo(&Largest()));
        QCOMPARE(Largest().FilterText()->text(), QStringLiteral("Only type .pdf"));
        Largest().ShowAllButton()->click();
        QTRY_VERIFY(Largest().Current());
        QCOMPARE(LargestRows().rowCount(), 8);
        QVERIFY(!Largest().ShowAllButton()->isVisibleTo(&Largest()));
    }

    // A bar for each year from the oldest file's, the last twelve months,
    // and the unknown bar; the tooltips say period, size and share; a click
    // lists the period's largest files.
    void ageChartBarsAndClick() {
        Walk();
        tolvane::ui::AgeTab& age = *Views().Age();
        w_->RightPane()->setCurrentWidget(&age);
        QTRY_VERIFY(age.Current());
        tolvane::ui::AgeChartView& chart = *age.Chart();
        int y2014 = -1, y2019 = -1, unknown = -1, months = 0;
        for (int i = 0; i < chart.BarCount(); ++i) {
            const tolvane::AgeBar& bar = chart.BarAt(i);
            if (bar.month != 0) ++months;
            if (bar.month == 0 && bar.year == 2014) y2014 = i;
            if (bar.month == 0 && bar.year == 2019) y2019 = i;
            if (bar.year == 0) unknown = i;
        }
        QCOMPARE(months, 12);
        QVERIFY(y2014 == 0);
        QCOMPARE(unknown, -1);  // every file's time is known
        QCOMPARE(chart.BarAt(y2019).total, 53'000u);
        QCOMPARE(chart.BarAt(y2014 + 1).total, 20'000u);  // 2015
        QCOMPARE(chart.BarAt(y2014 + 2).total, 0u);       // 2016, empty, still shown
        QVERIFY(chart.BarText(y2019).startsWith(QStringLiteral("2019: 51.8 KiB, 4.4% of ")));
        QVERIFY(chart.BarText(y2019).endsWith(QStringLiteral("2 files")));
        QVERIFY(!chart.BarRect(y2019).isEmpty());

        QTest::mouseClick(&chart, Qt::LeftButton, {}, chart.BarRect(y2019).center());
        QCOMPARE(w_->RightPane()->currentWidget(), &Largest());
        QTRY_VERIFY(Largest().Current());
        QCOMPARE(ColumnOf(LargestRows(), LargestFilesModel::kName),
                 QStringList({"report.pdf", "notes.txt"}));
        QCOMPARE(Largest().FilterText()->text(), QStringLiteral("Only modified in 2019"));

        // The keyboard reaches the bars too: the last month, then Enter.
        w_->RightPane()->setCurrentWidget(&age);
        chart.setFocus();
        QTest::keyClick(&chart, Qt::Key_End);
        QCOMPARE(chart.FocusedBar(), chart.BarCount() - 1);
        QVERIFY(chart.accessibleDescription().contains(QStringLiteral("files")));
        QTest::keyClick(&chart, Qt::Key_Return);
        QTRY_VERIFY(Largest().Current());
        QVERIFY(!w_->Select().isVisible());  // Enter chose the bar, not a run
        const QStringList thisMonth = ColumnOf(LargestRows(), LargestFilesModel::kName);
        QVERIFY(thisMonth.contains(QStringLiteral("hole.img")));
        QVERIFY(!thisMonth.contains(QStringLiteral("report.pdf")));
    }

    // Newest and Oldest Files list every file of the scope by time, in that
    // order, with the type filter and the subtree still applying.
    void newestAndOldestFiles() {
        using Listing = tolvane::ui::LargestFilesTab::Listing;
        Walk();
        QTRY_VERIFY(Largest().Current());
        QCOMPARE(Largest().ListingChooser()->count(), 3);
        QCOMPARE(Largest().ListingChooser()->currentText(), QStringLiteral("Largest Files"));
        Largest().ListingChooser()->setCurrentIndex(2);
        QCOMPARE(Largest().Shown(), Listing::kOldest);
        QTRY_VERIFY(Largest().Current());
        // The two files made at the start may share their second: their
        // order is the walk's.
        QCOMPARE(ColumnOf(LargestRows(), LargestFilesModel::kName).mid(0, 6),
                 QStringList({"Photo2.JPG", "scan.pdf", "notes.txt", "report.pdf", "photo.jpg",
                              "clip.mp4"}));
        QVERIFY(Largest().Status()->text().startsWith(QStringLiteral("The 8 oldest of 8 files")));

        Largest().SetListing(Listing::kNewest);
        QTRY_VERIFY(Largest().Current());
        const QStringList newest = ColumnOf(LargestRows(), LargestFilesModel::kName);
        QCOMPARE(newest.mid(2), QStringList({"clip.mp4", "photo.jpg", "report.pdf", "notes.txt",
                                             "scan.pdf", "Photo2.JPG"}));
        QVERIFY(Largest().Status()->text().startsWith(QStringLiteral("The 8 newest of 8 files")));
        QCOMPARE(Largest().Table()->horizontalHeader()->sortIndicatorSection(),
                 static_cast<int>(LargestFilesModel::kModified));

        // A type from the Types tab keeps the listing: its newest files.
        tolvane::ui::TypesTab& types = *Views().Types();
        QTRY_VERIFY(types.Current());
        const int pdf =
            static_cast<int>(ColumnOf(*types.Model(), TypesModel::kType).indexOf(".pdf"));
        emit types.Table()->doubleClicked(types.Model()->index(pdf, TypesModel::kType));
        QTRY_VERIFY(Largest().Current());
        QCOMPARE(ColumnOf(LargestRows(), LargestFilesModel::kName),
                 QStringList({"report.pdf", "scan.pdf"}));
        QVERIFY(Largest().Status()->text().startsWith(
            QStringLiteral("The 2 newest matching files of 8 files")));
        Largest().ShowAllButton()->click();
        SelectInTree(QStringLiteral("docs"));
        Largest().SubtreeToggle()->setChecked(true);
        QTRY_VERIFY(Largest().Current());
        QCOMPARE(ColumnOf(LargestRows(), LargestFilesModel::kName),
                 QStringList({"report.pdf", "notes.txt", "scan.pdf"}));

        // Back to the largest, in their own order.
        Largest().SetListing(Listing::kLargest);
        QTRY_VERIFY(Largest().Current());
        QCOMPARE(ColumnOf(LargestRows(), LargestFilesModel::kName),
                 QStringList({"report.pdf", "scan.pdf", "notes.txt"}));
    }

    // A scan that holds no times: the newest files list is empty and says
    // why, rather than claiming there are none.
    void newestOfAScanWithoutTimes() {
        const std::string scan = t_.Path("scan.json");
        std::ofstream(scan) << "[1,2,{},\n[{\"name\":\"/far/away\"},\n"
                               "{\"name\":\"f\",\"asize\":700},\n"
                               "[{\"name\":\"sub\"},{\"name\":\"g\",\"asize\":300}]]]\n";
        w_->Select().cbSummary->setChecked(false);
        tolvane::ui::OpenScan(*w_, Q(scan));
        QCOMPARE(tolvane::testing::WaitForRun(*w_), RunOutcome::kCompleted);
        Largest().SetListing(tolvane::ui::LargestFilesTab::Listing::kNewest);
        QTRY_VERIFY(Largest().Current());
        QCOMPARE(LargestRows().rowCount(), 0);
        QCOMPARE(Largest().Status()->text(),
                 QStringLiteral("The 0 newest of 2 files in the whole run (2 of unknown time "
                                "left out)"));
    }

    // Beside the chart, the same periods as rows: years newest first, then
    // the last twelve months; each with its total, share and files; a
    // double-click lists the period's largest files as a bar's click does.
    void ageTableBesideTheChart() {
        Walk();
        tolvane::ui::AgeTab& age = *Views().Age();
        w_->RightPane()->setCurrentWidget(&age);
        QTRY_VERIFY(age.Current());
        QVERIFY(age.Table()->isVisible());
        QVERIFY(age.Chart()->isVisible());
        const AgeTableModel& rows = *age.TableModel();
        const QStringList periods = ColumnOf(rows, AgeTableModel::kPeriod);
        const int thisYear = QDate::currentDate().year();
        QCOMPARE(periods.first(), QString::number(thisYear));
        QCOMPARE(rows.rowCount(), (thisYear - 2014 + 1) + 12);
        const QDate today = QDate::currentDate();
        QCOMPARE(
            periods.at(thisYear - 2014 + 1),
            QLocale().monthName(today.month()) + QLatin1Char(' ') + QString::number(today.year()));
        struct Expected {
            const char* period;
            const char* total;
            const char* files;
        };
        for (const Expected& e :
             {Expected{"2019", "51.8 KiB", "2"}, Expected{"2016", "0 B", "0"},
              Expected{"2015", "19.5 KiB", "1"}, Expected{"2014", "8.79 KiB", "1"}}) {
            const int row = static_cast<int>(periods.indexOf(QString::fromLatin1(e.period)));
            QVERIFY2(row >= 0, e.period);
            QCOMPARE(rows.index(row, AgeTableModel::kTotal).data().toString(),
                     QString::fromLatin1(e.total));
            QCOMPARE(rows.index(row, AgeTableModel::kFiles).data().toString(),
                     QString::fromLatin1(e.files));
        }
        // The share is of the run's total, as the chart's tooltip says it.
        const int y2019 = static_cast<int>(periods.indexOf(QStringLiteral("2019")));
        QCOMPARE(rows.index(y2019, AgeTableModel::kShare).data().toString(),
                 QStringLiteral("4.4%"));
        QVERIFY(age.Table()->isColumnHidden(AgeTableModel::kAdded));

        emit age.Table()->doubleClicked(rows.index(y2019, AgeTableModel::kPeriod));
        QCOMPARE(w_->RightPane()->currentWidget(), &Largest());
        QTRY_VERIFY(Largest().Current());
        QCOMPARE(ColumnOf(LargestRows(), LargestFilesModel::kName),
                 QStringList({"report.pdf", "notes.txt"}));
        QCOMPARE(Largest().FilterText()->text(), QStringLiteral("Only modified in 2019"));

        // Below a directory, the table is the subtree's.
        SelectInTree(QStringLiteral("docs/old"));
        age.SubtreeToggle()->setChecked(true);
        QTRY_VERIFY(age.Current());
        const int y2015 = static_cast<int>(
            ColumnOf(rows, AgeTableModel::kPeriod).indexOf(QStringLiteral("2015")));
        QCOMPARE(rows.index(y2015, AgeTableModel::kShare).data().toString(),
                 QStringLiteral("100.0%"));
    }

    // Compared with a data file written twenty days ago that holds the root
    // and docs: media and docs/old are new, so all their files are; the file
    // at the root modified since is "modified". Largest Files marks each,
    // Types and Age add up what each type and period gained, and stopping
    // the comparison takes the columns away.
    void tabsShowTheChangeSinceTheComparedRun() {
        Walk();
        const std::string data = t_.Root() + "-then.csv";
        {
            std::ofstream out(data, std::ios::binary);
            out << "\"" << t_.Root() << "\",1200000\r\n\"" << t_.Root() << "/docs\",70000\r\n";
        }
        const FileTime written = Now() - 20 * kDay;
        SetModified(data, written);
        QTRY_VERIFY(Largest().Current());
        QVERIFY(Largest().Table()->isColumnHidden(LargestFilesModel::kChange));
        w_->Comparison()->Load(data);
        QTRY_VERIFY(!w_->Comparison()->Loading());
        QVERIFY2(w_->Comparison()->Comparing(), qPrintable(messages_.join('\n')));
        QCOMPARE(w_->Comparison()->ComparedTime().value_or(0), written);

        QTRY_VERIFY(Largest().Current());
        QVERIFY(!Largest().Table()->isColumnHidden(LargestFilesModel::kChange));
        const QStringList names = ColumnOf(LargestRows(), LargestFilesModel::kName);
        const QStringList change = ColumnOf(LargestRows(), LargestFilesModel::kChange);
        const struct {
            const char* name;
            const char* change;
        } marks[] = {
            {"hole.img", "new"},   {"clip.mp4", "new"},
            {"report.pdf", ""},    {"scan.pdf", "new"},
            {"Photo2.JPG", "new"}, {"photo.jpg", "new"},
            {"notes.txt", ""},     {"line\u240abreak.txt", "modified"},
        };
        for (const auto& m : marks) {
            const auto row = names.indexOf(QString::fromUtf8(m.name));
            QVERIFY2(row >= 0, m.name);
            QCOMPARE(change.at(row), QString::fromLatin1(m.change));
        }
        // The newest list marks its rows too.
        Largest().SetListing(tolvane::ui::LargestFilesTab::Listing::kNewest);
        QTRY_VERIFY(Largest().Current());
        QCOMPARE(ColumnOf(LargestRows(), LargestFilesModel::kChange).last(), QStringLiteral("new"));

        tolvane::ui::TypesTab& types = *Views().Types();
        QTRY_VERIFY(types.Current());
        QVERIFY(!types.Table()->isColumnHidden(TypesModel::kAdded));
        const QStringList typeNames = ColumnOf(*types.Model(), TypesModel::kType);
        const QStringList added = ColumnOf(*types.Model(), TypesModel::kAdded);
        const struct {
            const char* type;
            const char* added;
        } grown[] = {
            {".img", "977 KiB"},  {".mp4", "117 KiB"}, {".pdf", "19.5 KiB"},
            {".jpg", "16.6 KiB"}, {".txt", "1000 B"},
        };
        for (const auto& g : grown) {
            const auto row = typeNames.indexOf(QString::fromLatin1(g.type));
            QVERIFY2(row >= 0, g.type);
            QCOMPARE(added.at(row), QString::fromLatin1(g.added));
        }

        tolvane::ui::AgeTab& age = *Views().Age();
        QTRY_VERIFY(age.Current());
        QVERIFY(!age.Table()->isColumnHidden(AgeTableModel::kAdded));
        const QStringList periods = ColumnOf(*age.TableModel(), AgeTableModel::kPeriod);
        const QStringList periodAdded = ColumnOf(*age.TableModel(), AgeTableModel::kAdded);
        QCOMPARE(periodAdded.at(periods.indexOf("2019")), QStringLiteral("0 B"));
        QCOMPARE(periodAdded.at(periods.indexOf("2015")), QStringLiteral("19.5 KiB"));
        QCOMPARE(periodAdded.at(periods.indexOf("2014")), QStringLiteral("8.79 KiB"));

        w_->Comparison()->Stop();
        QTRY_VERIFY(Largest().Current());
        QVERIFY(Largest().Table()->isColumnHidden(LargestFilesModel::kChange));
        QTRY_VERIFY(types.Current());
        QVERIFY(types.Table()->isColumnHidden(TypesModel::kAdded));
        QTRY_VERIFY(age.Current());
        QVERIFY(age.Table()->isColumnHidden(AgeTableModel::kAdded));
        std::remove(data.c_str());
    }

    // Half a century of years: at any width no two labels under a chart
    // touch, the newest year and month keep theirs, and the unknown bar is
    // there, last of the years and labelled, only when some time is unknown.
    void ageLabelsKeepApart() {
        tolvane::AgeChart chart;
        for (int year = 1980; year <= 2026; ++year) {
            tolvane::AgeBar bar;
            bar.year = year;
            bar.total = bar.files = static_cast<std::uint64_t>(year - 1979);
            chart.years.push_back(bar);
        }
        for (int month = 1; month <= 12; ++month) {
            tolvane::AgeBar bar;
            bar.year = 2026;
            bar.month = month;
            chart.months.push_back(bar);
        }
        // A child's resize reaches it at once once its window shows.
        QWidget window;
        window.resize(1700, 500);
        tolvane::ui::AgeChartView& view = *new tolvane::ui::AgeChartView(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (const std::uint64_t unknownFiles : {3u, 0u}) {
            chart.unknown.files = unknownFiles;
            view.SetChart(chart);
            const int years = static_cast<int>(chart.years.size()) + (unknownFiles > 0 ? 1 : 0);
            QCOMPARE(view.BarCount(), years + 12);
            QCOMPARE(view.BarAt(years - 1).year == 0, unknownFiles > 0);
            for (const int width : {240, 400, 640, 900, 1600}) {
                view.resize(width, 400);
                const QString at =
                    QStringLiteral("width %1, unknown %2").arg(width).arg(unknownFiles);
                QVERIFY2(view.LabelShown(years - 1), qPrintable(at));
                QVERIFY2(view.LabelShown(view.BarCount() - 1), qPrintable(at));
                if (unknownFiles == 0) QCOMPARE(view.BarLabel(years - 1), QStringLiteral("2026"));
                for (const auto& [first, end] : {std::pair{0, years}, {years, view.BarCount()}}) {
                    double right = -1e9;
                    for (int i = first; i < end; ++i) {
                        if (!view.LabelShown(i)) continue;
                        QVERIFY2(view.LabelRect(i).left() > right,
                                 qPrintable(at + QStringLiteral(": ") + view.BarLabel(i)));
                        right = view.LabelRect(i).right();
                    }
                }
            }
        }
        // With room for all twelve, every month is labelled.
        view.resize(1600, 400);
        for (int i = view.BarCount() - 12; i < view.BarCount(); ++i) QVERIFY(view.LabelShown(i));
    }

    // Edit → Find: text or wildcards, any case unless asked, results as a
    // table; choosing one reveals it in the tree.
    void findByTextAndPatternAndReveal() {
        Walk();
        Action("actionFind")->trigger();
        tolvane::ui::FindTab& find = *Views().Find();
        QCOMPARE(w_->RightPane()->currentWidget(), &find);
        QCOMPARE(Action("actionFind")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
        FindModel& rows = *find.Model();
        // An unfinished search shows as missing names.
        auto search = [&](const QString& text) {
            find.Text()->setText(text);
            (void)QTest::qWaitFor([&] { return !find.Searching(); });
            QStringList names = ColumnOf(rows, FindModel::kName);
            names.sort();
            return names;
        };
        QCOMPARE(search("PHOTO"), QStringList({"Photo2.JPG", "photo.jpg"}));
        QCOMPARE(search("*.pdf"), QStringList({"report.pdf", "scan.pdf"}));
        QCOMPARE(search("[a-m]*"),
                 QStringList({"clip.mp4", "docs/", "hole.img", "line\u240abreak.txt", "media/"}));
        find.MatchCase()->setChecked(true);
        QCOMPARE(search("Photo*"), QStringList({"Photo2.JPG"}));
        find.MatchCase()->setChecked(false);
        QCOMPARE(search("nothing like it"), QStringList());
        QVERIFY(find.Status()->text().startsWith(QStringLiteral("Nothing found")));

        // A directory: its total; revealed, the tree opens to it.
        QCOMPARE(search("old"), QStringList({"old/"}));
        QCOMPARE(Unisolated(rows.index(0, FindModel::kSize).data().toString()),
                 QStringLiteral("19.5 KiB"));
        QCOMPARE(Unisolated(rows.index(0, FindModel::kPath).data().toString()),
                 Q(t_.Path("docs") + "/"));
        QVERIFY(!w_->tvwDirectories->isExpanded(TreeIndex("docs")));
        find.Table()->selectRow(0);
        QCOMPARE(CurrentTreeName(), QStringLiteral("old"));
        QVERIFY(w_->tvwDirectories->isExpanded(TreeIndex("docs")));
        // A file: its directory, and the file outlined on the map.
        QCOMPARE(search("clip"), QStringList({"clip.mp4"}));
        find.Table()->selectRow(0);
        QCOMPARE(CurrentTreeName(), QStringLiteral("media"));
        QVERIFY(Map().HasOutlinedFile());

        // Limited to the selected directory.
        SelectInTree(QStringLiteral("docs"));
        find.SubtreeToggle()->setChecked(true);
        QCOMPARE(search("*"), QStringList({"notes.txt", "old/", "report.pdf", "scan.pdf"}));
    }

    // Largest Files and Find give the tree's commands on a row's entry:
    // Copy Path copies the file's or directory's own path; a right click
    // on a row selects it and opens the menu.
    void entryMenusCopyTheRowsPath() {
        Walk();
        QTRY_VERIFY(Largest().Current());
        QClipboard& clipboard = *QGuiApplication::clipboard();
        clipboard.clear();
        Largest().Table()->selectRow(1);
        Action("actionLargestFilesCopyPath")->trigger();
        QCOMPARE(clipboard.text(), Q(t_.Path("media/clip.mp4")));
        QVERIFY(w_->findChild<QMenu*>(QStringLiteral("menuLargestFilesContext")) != nullptr);

        Action("actionFind")->trigger();
        tolvane::ui::FindTab& find = *Views().Find();
        const struct {
            const char* text;
            std::string path;
        } rows[] = {{"old", t_.Path("docs/old")}, {"report", t_.Path("docs/report.pdf")}};
        for (const auto& r : rows) {
            find.Text()->setText(QString::fromUtf8(r.text));
            QTRY_VERIFY(!find.Searching() && find.Model()->rowCount() == 1);
            clipboard.clear();
            find.Table()->selectRow(0);
            Action("actionFindCopyPath")->trigger();
            QCOMPARE(clipboard.text(), Q(r.path));
        }
        // A right click on a row not selected selects it; the menu opens.
        find.Text()->setText(QStringLiteral("*.pdf"));
        QTRY_VERIFY(!find.Searching() && find.Model()->rowCount() == 2);
        find.Table()->clearSelection();
        find.Table()->setCurrentIndex(QModelIndex());
        auto* menu = w_->findChild<QMenu*>(QStringLiteral("menuFindContext"));
        QVERIFY(menu != nullptr);
        const QRect second = find.Table()->visualRect(find.Model()->index(1, 0));
        emit find.Table()->customContextMenuRequested(second.center());
        QCOMPARE(find.Table()->currentIndex().row(), 1);
        QTRY_VERIFY(menu->isVisible());
        menu->hide();
    }

    // The names found have as much room as their directories, at any width
    // and never less than at first, until the column is sized by hand.
    void findNameColumnSharesTheRoom() {
        Action("actionFind")->trigger();
        QTableView& table = *Views().Find()->Table();
        QHeaderView& header = *table.horizontalHeader();
        const int least = header.sectionSize(FindModel::kName);
        for (const QSize size : {QSize(1600, 1000), QSize(800, 600), QSize(1200, 800)}) {
            w_->resize(size);
            QTRY_COMPARE(w_->size(), size);
            const int name = header.sectionSize(FindModel::kName);
            const int path = header.sectionSize(FindModel::kPath);
            QVERIFY(name >= least);
            if (name > least) {
                QVERIFY2(std::abs(name - path) <= 2,
                         qPrintable(QStringLiteral("%1 against %2").arg(name).arg(path)));
            }
        }
        QVERIFY(header.sectionSize(FindModel::kName) > least);
        header.resizeSection(FindModel::kName, least + 10);
        w_->resize(1600, 1000);
        QTRY_COMPARE(w_->width(), 1600);
        QCOMPARE(header.sectionSize(FindModel::kName), least + 10);
    }

    // A new text stops the search under way: only the last one's results
    // are shown, each once.
    void findRestartsOnEveryText() {
        Walk();
        tolvane::ui::FindTab& find = *Views().Find();
        for (const char* text : {"p", "ph", "pho", "phot", "photo"}) find.Text()->setText(text);
        QTRY_VERIFY(!find.Searching() && find.SearchThreads() == 0);
        QCOMPARE(find.Model()->rowCount(), 2);
    }

    // Rows arriving in batches take their places in the order chosen, and a
    // selected row stays selected as others come in around it.
    void batchesMergeIntoTheOrder() {
        FindModel rows(nullptr);
        QTableView table;
        table.setModel(&rows);
        table.setSortingEnabled(true);
        table.sortByColumn(FindModel::kSize, Qt::DescendingOrder);
        auto batch = [](std::initializer_list<std::uint64_t> sizes) {
            std::vector<tolvane::ui::FoundRow> out;
            for (std::uint64_t size : sizes)
                out.push_back({{}, size, QString::number(size), QStringLiteral("/")});
            return out;
        };
        rows.AppendRows(batch({5, 50, 1}));
        table.selectRow(1);  // 5
        rows.AppendRows(batch({7, 100, 3}));
        rows.AppendRows(batch({6, 5, 0}));
        QCOMPARE(ColumnOf(rows, FindModel::kName),
                 QStringList({"100", "50", "7", "6", "5", "5", "3", "1", "0"}));
        // The selected 5 is the first of the equal ones: found first.
        QCOMPARE(table.currentIndex().row(), 4);
        QCOMPARE(table.selectionModel()->selectedRows().size(), 1);
        table.sortByColumn(FindModel::kName, Qt::AscendingOrder);
        QCOMPARE(ColumnOf(rows, FindModel::kName).first(), QStringLiteral("0"));
    }

    // A name with a line feed shows it as its picture, in every view.
    void controlCharactersShownAsPictures() {
        Walk();
        QTRY_VERIFY(Largest().Current());
        const QString shown = LargestRows().index(7, LargestFilesModel::kName).data().toString();
        QCOMPARE(Unisolated(shown), QStringLiteral("line\u240abreak.txt"));
        QVERIFY(!shown.contains(QLatin1Char('\n')));
        QCOMPARE(shown.front(), QChar(0x2068));  // isolated from what is beside it
        tolvane::ui::FindTab& find = *Views().Find();
        find.Text()->setText(QStringLiteral("line"));
        QTRY_VERIFY(!find.Searching());
        QCOMPARE(Unisolated(find.Model()->index(0, FindModel::kName).data().toString()),
                 QStringLiteral("line\u240abreak.txt"));
    }

    // A data file knows directories only: Largest Files says where the
    // change is instead of showing none.
    void comparisonSaysWhereTheChangeIs() {
        Walk();
        const std::string data = t_.Root() + "-then.csv";
        {
            std::ofstream out(data, std::ios::binary);
            out << "\"" << t_.Root() << "\",1200000\r\n\"" << t_.Root() << "/docs\",70000\r\n";
        }
        QVERIFY(Largest().Note()->isHidden());
        w_->Comparison()->Load(data);
        QTRY_VERIFY(!w_->Comparison()->Loading());
        QVERIFY2(w_->Comparison()->Comparing(), qPrintable(messages_.join('\n')));
        QVERIFY(!Largest().Note()->isHidden());
        QVERIFY(Largest().Note()->text().contains(QStringLiteral("Change column")));
        w_->Comparison()->Stop();
        QVERIFY(Largest().Note()->isHidden());
        std::remove(data.c_str());
    }

    // Walk Again renumbers the tree: the views still reach the right
    // directories afterwards.
    void viewsAfterWalkAgain() {
        Walk();
        QTRY_VERIFY(Largest().Current());
        t_.File("media/new.bin", 10);
        const QModelIndex media = TreeIndex("media");
        QCOMPARE(tolvane::testing::WalkAgainAndWait(*w_, w_->Model()->NodeOf(media)),
                 RunOutcome::kCompleted);
        QTRY_VERIFY(Largest().Current());
        Largest().Table()->selectRow(LargestRowNamed("scan.pdf"));
        QCOMPARE(CurrentTreeName(), QStringLiteral("old"));
        Largest().Table()->selectRow(LargestRowNamed("clip.mp4"));
        QCOMPARE(CurrentTreeName(), QStringLiteral("media"));
    }
};

QTEST_MAIN(FileViewsTest)
#include "file_views_tests.moc"
