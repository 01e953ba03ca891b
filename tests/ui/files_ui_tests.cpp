// The tree's Files, Subdirs and Last Modified columns and the right pane's
// Files tab, on a small tree whose files have known times.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <cstdio>
#include <fstream>

#include "format/binary_size.h"
#include "tests/fixture_tree.h"
#include "tests/ui/run_wait.h"
#include "tests/ui/tree_rows.h"
#include "tests/ui/window_test.h"
#include "ui/compare/compare_controller.h"
#include "ui/dialogs/frm_select.h"
#include "ui/map/map_pane.h"
#include "ui/tree/tree_columns.h"
#include "ui/tree/tree_model.h"
#include "ui/views/files_tab.h"
#include "ui/views/files_tab_model.h"

using tolvane::RunOutcome;
using tolvane::testing::ChildNamed;
using tolvane::testing::FixtureTree;
using tolvane::testing::NameOf;
using tolvane::testing::Q;
using tolvane::testing::Unisolated;
using namespace tolvane::ui;

namespace {

// 2019-03-01, 2020-01-01, 2021-05-05, 2022-07-07 and 2024-06-01, at noon UTC.
constexpr qint64 k2019 = 1551441600, k2020 = 1577880000, k2021 = 1620216000, k2022 = 1657195200,
                 k2024 = 1717243200;

void SetTime(const std::string& path, qint64 t) {
    const timespec times[2] = {{t, 0}, {t, 0}};
    QVERIFY2(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0, path.c_str());
}

// big: a.txt 5000 (2020), sub/b.bin 3000 (2024); small: c 100 (2019), d/e
// empty; empty (no file: no time); many: 1,200 files of a byte (2019); at
// the root r.log 2000 (2022) and a name with a line feed and a tab, 10
// bytes (2021).
// Totals: big 8000, many 1200, small 100, empty 0; root 11,310.
void MakeTree(FixtureTree& t) {
    SetTime(t.File("big/a.txt", 5000), k2020);
    SetTime(t.File("big/sub/b.bin", 3000), k2024);
    SetTime(t.File("small/c", 100), k2019);
    t.Dir("small/d/e");
    t.Dir("empty");
    for (int i = 0; i < 1200; ++i) SetTime(t.File("many/f" + std::to_string(i), 1), k2019);
    SetTime(t.File("r.log", 2000), k2022);
    SetTime(t.File("ctl\nname\t.txt", 10), k2021);
}

QString When(qint64 t) {
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(t), QLocale::ShortFormat);
}

}  // namespace

class FilesWindowTest : public WindowTest {
    Q_OBJECT

  private:
    std::string dataFile_;

    const DirectoryTreeModel& M() const { return *w_->Model(); }
    QModelIndex Root() const { return M().index(0, 0); }
    FilesTabModel& F() const { return *w_->Files()->Model(); }
    QTableView* Table() const { return w_->Files()->Table(); }

    void Walk(const std::string& root) {
        w_->Select().cbSummary->setChecked(false);
        w_->Select().cbSorted->setChecked(true);  // the run's order is by name
        w_->Select().obUOM[2]->setChecked(true);  // Bytes
        w_->WalkDirectory(root);
        QCOMPARE(tolvane::testing::WaitForRun(*w_), RunOutcome::kCompleted);
    }
    // "name=cell" for every child of the root, in the order shown.
    QStringList TreeRows(int column) const {
        QStringList out;
        for (int r = 0; r < M().rowCount(Root()); ++r) {
            out << NameOf(M().index(r, 0, Root())) + QLatin1Char('=') +
                       M().index(r, column, Root()).data().toString();
        }
        return out;
    }
    QStringList TreeNames() const { return tolvane::testing::Names(M(), Root()); }
    void ClickHeader(QHeaderView* h, int section) {
        const QPoint at(h->sectionViewportPosition(section) + h->sectionSize(section) / 2,
                        h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
    }
    // The Files tab in sight, listing the tree's `index`.
    // The test tree and a directory walked last (the tree is sorted) and
    // long: a run in slices of one entry is still going when the first
    // directories have finished. The Files tab in sight.
    void SetUpLongRun(FixtureTree& t) {
        MakeTree(t);
        for (int i = 0; i < 4000; ++i) t.File("zz/f" + std::to_string(i), 1);
        w_->RightPane()->setCurrentIndex(kFilesTab);
        w_->Select().cbSummary->setChecked(false);
        w_->Select().cbSorted->setChecked(true);
    }

    void ListInFilesTab(const QModelIndex& index) {
        w_->RightPane()->setCurrentIndex(kFilesTab);
        w_->tvwDirectories->setCurrentIndex(index);
        QTRY_COMPARE(F().Listed(), M().NodeOf(index));
    }
    QStringList TableColumn(int column) const {
        QStringList out;
        for (int r = 0; r < F().rowCount(); ++r)
            out << Unisolated(F().index(r, column).data().toString());
        return out;
    }

  private slots:
    void init() { OpenWindow(); }
    void cleanup() {
        CloseWindow();
        if (!dataFile_.empty()) std::remove(dataFile_.c_str());
    }

    // Files and directories below each directory (all levels), and the
    // newest modification below it; a directory without files has no time.
    void treeColumnValues() {
        FixtureTree t;
        MakeTree(t);
        Walk(t.Root());
        QCOMPARE(M().headerData(kFilesColumn, Qt::Horizontal).toString(), QStringLiteral("Files"));
        QCOMPARE(M().headerData(kSubdirsColumn, Qt::Horizontal).toString(),
                 QStringLiteral("Subdirs"));
        QCOMPARE(M().headerData(kModifiedColumn, Qt::Horizontal).toString(),
                 QStringLiteral("Last Modified"));
        // The columns that were there keep their texts and places.
        QCOMPARE(M().headerData(kNameColumn, Qt::Horizontal).toString(),
                 QStringLiteral("Directory"));
        QCOMPARE(M().headerData(kSizeColumn, Qt::Horizontal).toString(), QStringLiteral("Size"));
        QCOMPARE(M().headerData(kShareColumn, Qt::Horizontal).toString(), QStringLiteral("Share"));
        QCOMPARE(TreeRows(kFilesColumn),
                 (QStringList{"big=2", "empty=0", "many=1,200", "small=1"}));
        QCOMPARE(TreeRows(kSubdirsColumn), (QStringList{"big=1", "empty=0", "many=0", "small=2"}));
        QCOMPARE(TreeRows(kModifiedColumn),
                 (QStringList{"big=" + When(k2024), "empty=", "many=" + When(k2019),
                              "small=" + When(k2019)}));
        QCOMPARE(Root().siblingAtColumn(kFilesColumn).data().toString(), QStringLiteral("1,205"));
        QCOMPARE(Root().siblingAtColumn(kSubdirsColumn).data().toString(), QStringLiteral("7"));
        QCOMPARE(Root().siblingAtColumn(kModifiedColumn).data().toString(), When(k2024));
        // Size and Share first, the new columns next, the tree last.
        QHeaderView* h = w_->tvwDirectories->header();
        QCOMPARE(h->visualIndex(kSizeColumn), 0);
        QCOMPARE(h->visualIndex(kShareColumn), 1);
        QCOMPARE(h->visualIndex(kNameColumn), kTreeColumnCount - 1);
    }

    // The header's context menu shows and hides the columns; the choice
    // holds for the next run.
    void headerMenuShowsAndHides() {
        QHeaderView* h = w_->tvwDirectories->header();
        QVERIFY(!h->isSectionHidden(kFilesColumn));
        QVERIFY(h->isSectionHidden(kSubdirsColumn));
        QVERIFY(!h->isSectionHidden(kModifiedColumn));
        emit h->customContextMenuRequested(QPoint(10, 5));
        auto* menu = w_->findChild<QMenu*>(QStringLiteral("menuTreeColumns"));
        QVERIFY(menu != nullptr);
        QTRY_VERIFY(menu->isVisible());
        QStringList texts;
        for (QAction* a : menu->actions()) texts << a->text();
        QCOMPARE(texts, (QStringList{"&Files", "&Subdirs", "&Last Modified", "&Duplicated"}));
        menu->hide();
        Action("actionColumnSubdirs")->trigger();
        Action("actionColumnFiles")->trigger();
        QVERIFY(!h->isSectionHidden(kSubdirsColumn));
        QVERIFY(h->isSectionHidden(kFilesColumn));
        FixtureTree t;
        MakeTree(t);
        Walk(t.Root());
        Walk(t.Root());
        QVERIFY(!h->isSectionHidden(kSubdirsColumn));
        QVERIFY(h->isSectionHidden(kFilesColumn));
        QVERIFY(!h->isSectionHidden(kModifiedColumn));
    }

    // A click on a new column orders by its values, largest (newest) first,
    // the next click smallest first; Directory brings the run's order back.
    void treeOrdersByNewColumns() {
        FixtureTree t;
        MakeTree(t);
        Action("actionColumnSubdirs")->trigger();
        Walk(t.Root());
        QHeaderView* h = w_->tvwDirectories->header();
        const struct {
            int column;
            Qt::SortOrder indicator;
            QStringList names;
        } clicks[] = {
            {kFilesColumn, Qt::DescendingOrder, {"many", "big", "small", "empty"}},
            {kFilesColumn, Qt::AscendingOrder, {"empty", "small", "big", "many"}},
            {kSubdirsColumn, Qt::DescendingOrder, {"small", "big", "empty", "many"}},
            {kSubdirsColumn, Qt::AscendingOrder, {"empty", "many", "big", "small"}},
            // many and small tie on 2019: the run's order between them.
            {kModifiedColumn, Qt::DescendingOrder, {"big", "many", "small", "empty"}},
            {kModifiedColumn, Qt::AscendingOrder, {"empty", "many", "small", "big"}},
            {kSizeColumn, Qt::DescendingOrder, {"big", "many", "small", "empty"}},
        };
        for (const auto& click : clicks) {
            ClickHeader(h, click.column);
            QCOMPARE(TreeNames(), click.names);
            QCOMPARE(h->sortIndicatorSection(), click.column);
            QCOMPARE(h->sortIndicatorOrder(), click.indicator);
        }
        // An order by time is none of the View menu's orders by total.
        ClickHeader(h, kModifiedColumn);
        auto* order = w_->findChild<QMenu*>(QStringLiteral("menuOrder"));
        emit order->aboutToShow();
        for (QAction* a : order->actions()) QVERIFY2(!a->isChecked(), qPrintable(a->text()));
        ClickHeader(h, kNameColumn);
        QCOMPARE(TreeNames(), (QStringList{"big", "empty", "many", "small"}));
    }

    // The Files tab lists the directory's subdirectories and files, largest
    // first: names with control pictures, sizes with their share, types as
    // the map's legend names them, times.
    void filesTabValues() {
        QCOMPARE(w_->RightPane()->tabText(kFilesTab), QStringLiteral("Files"));
        QCOMPARE(w_->RightPane()->tabText(kMapTab), QStringLiteral("Map"));
        FixtureTree t;
        MakeTree(t);
        Walk(t.Root());
        ListInFilesTab(Root());
        QCOMPARE(w_->Files()->Status()->text(), QStringLiteral("2 files, 4 subdirectories"));
        QCOMPARE(TableColumn(kEntryNameColumn),
                 (QStringList{"big", "r.log", "many", "small",
                              QString::fromUtf8("ctl\u240aname\u2409.txt"), "empty"}));
        QCOMPARE(TableColumn(kEntrySizeColumn),
                 (QStringList{"7.81 KiB", "1.95 KiB", "1.17 KiB", "100 B", "10 B", "0 B"}));
        QCOMPARE(TableColumn(kEntryTypeColumn),
                 (QStringList{"(directory)", ".log", "(directory)", "(directory)", ".txt",
                              "(directory)"}));
        QCOMPARE(
            TableColumn(kEntryModifiedColumn),
            (QStringList{When(k2024), When(k2022), When(k2019), When(k2019), When(k2021), ""}));
        // The name is isolated from the cells beside it.
        QVERIFY(F().index(4, kEntryNameColumn).data().toString().startsWith(QChar(0x2068)));
        // Each size's bar: its share of the directory's 11,310 bytes.
        QCOMPARE(F().index(0, kEntrySizeColumn).data(kSharePermilleRole).toInt(), 707);
        QCOMPARE(F().index(1, kEntrySizeColumn).data(kSharePermilleRole).toInt(), 176);
        QCOMPARE(F().index(1, kEntrySizeColumn).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("2,000 bytes"));
        QVERIFY(Table()->horizontalHeader()->isSectionHidden(kEntryChangeColumn));
        // Another directory of the tree, by a click.
        const QModelIndex big = ChildNamed(M(), Root(), QStringLiteral("big"));
        w_->tvwDirectories->setCurrentIndex(big);
        QTRY_COMPARE(F().Listed(), M().NodeOf(big));
        QCOMPARE(TableColumn(kEntryNameColumn), (QStringList{"a.txt", "sub"}));
        QCOMPARE(w_->Files()->Status()->text(), QStringLiteral("1 file, 1 subdirectory"));
        // Space on disk: the sizes follow the tree's total.
        const QModelIndex sub = ChildNamed(M(), big, QStringLiteral("sub"));
        auto subSize = [this] {
            const int row = TableColumn(kEntryNameColumn).indexOf(QStringLiteral("sub"));
            return F().index(row, kEntrySizeColumn).data().toString();
        };
        QCOMPARE(subSize(), QStringLiteral("2.93 KiB"));
        Action("actionSpaceOnDisk")->trigger();
        QCOMPARE(subSize().toStdString(),
                 tolvane::FormatBinarySize(M().Tree().Allocated(M().NodeOf(sub)), "."));
        Action("actionLengthOfFiles")->trigger();
        QCOMPARE(subSize(), QStringLiteral("2.93 KiB"));
    }

    // Counting hard links once, a name of a file counted at an earlier name
    // still shows the file's size, but its bar is empty (it adds nothing to
    // the total) and it says why; the first name is an ordinary file.
    void filesTabNamesCountedBefore() {
        FixtureTree t;
        const std::string x = t.File("a/x", 5000);
        t.File("a/w", 1000);
        QCOMPARE(link(x.c_str(), t.Path("a/y").c_str()), 0);
        t.Dir("b");
        QCOMPARE(link(x.c_str(), t.Path("b/z").c_str()), 0);
        Action("actionCountLinksOnce")->trigger();
        Walk(t.Root());
        const QModelIndex a = ChildNamed(M(), Root(), QStringLiteral("a"));
        ListInFilesTab(a);
        QCOMPARE(TableColumn(kEntryNameColumn), (QStringList{"x", "y", "w"}));
        QCOMPARE(TableColumn(kEntrySizeColumn), (QStringList{"4.88 KiB", "4.88 KiB", "1000 B"}));
        struct Row {
            int row, permille;
            bool counted;
        };
        for (const Row& r : {Row{0, 833, false}, Row{1, 0, true}, Row{2, 166, false}}) {
            const QModelIndex size = F().index(r.row, kEntrySizeColumn);
            QCOMPARE(size.data(kSharePermilleRole).toInt(), r.permille);
            const QString tip = size.data(Qt::ToolTipRole).toString();
            QCOMPARE(tip.contains(QStringLiteral("not in the totals")), r.counted);
            QCOMPARE(F().index(r.row, kEntryNameColumn).data(Qt::ToolTipRole).isValid(), r.counted);
        }
        // A directory whose only file was counted elsewhere totals nothing:
        // no bar at all.
        ListInFilesTab(ChildNamed(M(), Root(), QStringLiteral("b")));
        QCOMPARE(TableColumn(kEntryNameColumn), (QStringList{"z"}));
        QCOMPARE(F().index(0, kEntrySizeColumn).data(kSharePermilleRole).toInt(), -1);
        QVERIFY(F().index(0, kEntrySizeColumn)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("not in the totals")));
    }

    // While a run goes, a finished directory is listed and one still being
    // walked is not; its end lists what is selected.
    void listsOnlyFinishedDirectoriesWhileRunning() {
        FixtureTree t;
        SetUpLongRun(t);
        w_->WalkDirectory(t.Root());
        QVERIFY(w_->Running());
        w_->tvwDirectories->setCurrentIndex(Root());
        QTRY_COMPARE(w_->Files()->Status()->text(),
                     QStringLiteral("Being walked: listed when its walk is done."));
        QCOMPARE(F().rowCount(), 0);
        QModelIndex big;
        QTRY_VERIFY((big = ChildNamed(M(), Root(), QStringLiteral("big"))).isValid() &&
                    M().Tree().IsFinished(M().NodeOf(big)));
        w_->tvwDirectories->setCurrentIndex(big);
        QTRY_COMPARE(F().Listed(), M().NodeOf(big));
        QVERIFY(w_->Running());
        QCOMPARE(TableColumn(kEntryNameColumn), (QStringList{"a.txt", "sub"}));
        QCOMPARE(tolvane::testing::WaitForRun(*w_), RunOutcome::kCompleted);
        w_->tvwDirectories->setCurrentIndex(Root());
        QTRY_COMPARE(F().Listed(), 0u);
        QCOMPARE(F().rowCount(), 7);
    }

    // A directory selected while being walked is listed the moment its walk
    // is done, while the run goes on.
    void listsASelectedDirectoryWhenItsWalkIsDone() {
        FixtureTree t;
        SetUpLongRun(t);
        // Selected as soon as the tree shows it, still being read.
        tolvane::NodeId many = tolvane::kNoNode;
        QObject watching;  // ends the connection with this test, however it ends
        connect(&M(), &QAbstractItemModel::rowsInserted, &watching, [&] {
            const QModelIndex i = ChildNamed(M(), Root(), QStringLiteral("many"));
            if (many != tolvane::kNoNode || !i.isValid() || M().Tree().IsFinished(M().NodeOf(i)))
                return;
            many = M().NodeOf(i);
            w_->tvwDirectories->setCurrentIndex(i);
        });
        w_->WalkDirectory(t.Root());
        QVERIFY(w_->Running());
        QTRY_VERIFY(many != tolvane::kNoNode);
        QTRY_COMPARE(F().Listed(), many);
        QVERIFY(w_->Running());
        QCOMPARE(F().rowCount(), 1200);
        QCOMPARE(tolvane::testing::WaitForRun(*w_), RunOutcome::kCompleted);
    }

    // Every column orders the table, both ways, with ties in the listing's
    // order; Ctrl+C copies the selected rows as tab-separated lines.
    void filesTabSortsAndCopies() {
        FixtureTree t;
        MakeTree(t);
        Walk(t.Root());
        ListInFilesTab(Root());
        QHeaderView* h = Table()->horizontalHeader();
        const QString ctl = QString::fromUtf8("ctl\u240aname\u2409.txt");
        const struct {
            int column;
            Qt::SortOrder order;
            QStringList names;
        } sorts[] = {
            {kEntryNameColumn, Qt::AscendingOrder, {"big", ctl, "empty", "many", "r.log", "small"}},
            {kEntryNameColumn,
             Qt::DescendingOrder,
             {"small", "r.log", "many", "empty", ctl, "big"}},
            {kEntrySizeColumn, Qt::AscendingOrder, {"empty", ctl, "small", "many", "r.log", "big"}},
            {kEntryTypeColumn, Qt::AscendingOrder, {"big", "empty", "many", "small", "r.log", ctl}},
            {kEntryModifiedColumn,
             Qt::DescendingOrder,
             {"big", "r.log", ctl, "many", "small", "empty"}},
            {kEntryModifiedColumn,
             Qt::AscendingOrder,
             {"empty", "many", "small", ctl, "r.log", "big"}},
        };
        for (const auto& s : sorts) {
            Table()->sortByColumn(s.column, s.order);
            QCOMPARE(TableColumn(kEntryNameColumn), s.names);
        }
        // A click on a header sorts too.
        ClickHeader(h, kEntrySizeColumn);
        const Qt::SortOrder first = h->sortIndicatorOrder();
        QCOMPARE(TableColumn(kEntryNameColumn).first(),
                 first == Qt::DescendingOrder ? QStringLiteral("big") : QStringLiteral("empty"));

        Table()->sortByColumn(kEntrySizeColumn, Qt::DescendingOrder);
        Table()->setFocus();
        Table()->selectRow(1);
        Table()->selectionModel()->select(F().index(4, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(Table(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), "r.log\t1.95 KiB\t.log\t" + When(k2022) +
                                                           "\n" + ctl + "\t10 B\t.txt\t" +
                                                           When(k2021) + "\n");
        // The selection stays on its rows when the order changes.
        Table()->sortByColumn(kEntryNameColumn, Qt::AscendingOrder);
        QStringList selected;
        for (const QModelIndex& i : Table()->selectionModel()->selectedRows())
            selected << Unisolated(i.data().toString());
        selected.sort();
        QCOMPARE(selected, (QStringList{ctl, "r.log"}));
    }

    // A double click on a subdirectory selects it in the tree, lists it in
    // the table and in the text pane; on a file it does nothing.
    void doubleClickSelectsInTree() {
        FixtureTree t;
        MakeTree(t);
        Walk(t.Root());
        ListInFilesTab(Root());
        auto rowNamed = [this](const QString& name) {
            return F().index(TableColumn(kEntryNameColumn).indexOf(name), 0);
        };
        auto doubleClick = [this](const QModelIndex& index) {
            const QPoint at = Table()->visualRect(index).center();
            QTest::mouseClick(Table()->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(Table()->viewport(), Qt::LeftButton, {}, at);
        };
        doubleClick(rowNamed(QStringLiteral("r.log")));
        QCOMPARE(M().NodeOf(w_->tvwDirectories->currentIndex()), 0u);
        doubleClick(rowNamed(QStringLiteral("small")));
        QCOMPARE(NameOf(w_->tvwDirectories->currentIndex()), QStringLiteral("small"));
        QTRY_COMPARE(TableColumn(kEntryNameColumn), (QStringList{"c", "d"}));
        QTRY_VERIFY(w_->tbFiles->toPlainText().startsWith("Contents of\n" + Q(t.Root()) +
                                                          QStringLiteral("/small\n")));
        // The context menu's paths: the entry's own.
        QGuiApplication::clipboard()->clear();
        Table()->selectRow(0);
        Action("actionFilesCopyPath")->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), Q(t.Root()) + QStringLiteral("/small/c"));
    }

    // While a comparison is shown, subdirectories show their change as the
    // tree's column does; files have none. The column orders by growth.
    void changeColumnWhileComparing() {
        FixtureTree t;
        MakeTree(t);
        Walk(t.Root());
        dataFile_ = t.Root() + "-then.csv";
        {
            std::ofstream out(dataFile_, std::ios::binary);
            out << "\"" << t.Root() << "/big\",9000\r\n\"" << t.Root() << "/small\",50\r\n\""
                << t.Root() << "/empty\",0\r\n\"" << t.Root() << "\",12000\r\n";
        }
        ListInFilesTab(Root());
        w_->Comparison()->Load(dataFile_);
        QTRY_VERIFY(w_->Comparison()->Comparing());
        QVERIFY(!Table()->horizontalHeader()->isSectionHidden(kEntryChangeColumn));
        QCOMPARE(F().headerData(kEntryChangeColumn, Qt::Horizontal).toString(),
                 QStringLiteral("Change"));
        Table()->sortByColumn(kEntryChangeColumn, Qt::DescendingOrder);
        QCOMPARE(TableColumn(kEntryNameColumn).mid(0, 4),
                 (QStringList{"many", "small", "empty", "big"}));
        QCOMPARE(TableColumn(kEntryChangeColumn).mid(0, 4),
                 (QStringList{"new", "+50 B", "0 B", "-1000 B"}));
        QCOMPARE(TableColumn(kEntryChangeColumn).mid(4), (QStringList{"", ""}));
        QCOMPARE(F().index(4, kEntryChangeColumn).data(kSharePermilleRole).toInt(), -1);  // no bar
        QCOMPARE(F().index(3, kEntryChangeColumn).data(kSharePermilleRole).toInt(), 111);
        // The tree's own column says the same.
        const QModelIndex big = ChildNamed(M(), Root(), QStringLiteral("big"));
        QCOMPARE(big.siblingAtColumn(kShareColumn).data().toString(), QStringLiteral("-1000 B"));
        QCOMPARE(F().index(3, kEntryChangeColumn).data(Qt::ForegroundRole),
                 big.siblingAtColumn(kShareColumn).data(Qt::ForegroundRole));
        // Copied rows carry the change.
        Table()->selectRow(3);
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(Table(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 "big\t7.81 KiB\t(directory)\t" + When(k2024) + "\t-1000 B\n");
        w_->Comparison()->Stop();
        QVERIFY(Table()->horizontalHeader()->isSectionHidden(kEntryChangeColumn));
        QCOMPARE(TableColumn(kEntryChangeColumn).first(), QString());
    }
};

QTEST_MAIN(FilesWindowTest)
#include "files_ui_tests.moc"
