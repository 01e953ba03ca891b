// Find Duplicates in the window: the Duplicates tab and the tree's
// Duplicated column on a small tree with known copies, what choosing a row
// does to the tree and the map, and a search stopped by Cancel, by a new
// walk and by the window's end while a reader is held inside a file.
#include <unistd.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTableView>
#include <QtTest>
#include <fstream>
#include <future>
#include <set>

#include "tests/fixture_tree.h"
#include "tests/ui/run_wait.h"
#include "tests/ui/tree_rows.h"
#include "tests/ui/window_test.h"
#include "ui/dialogs/frm_select.h"
#include "ui/map/map_pane.h"
#include "ui/map/map_view.h"
#include "ui/tree/tree_columns.h"
#include "ui/tree/tree_model.h"
#include "ui/views/duplicated_column.h"
#include "ui/views/duplicates_model.h"
#include "ui/views/duplicates_tab.h"
#include "ui/views/file_view_parts.h"

using tolvane::RunOutcome;
using tolvane::testing::FixtureTree;
using tolvane::testing::NameOf;
using tolvane::testing::Q;
using tolvane::testing::Unisolated;
using tolvane::ui::DuplicatesModel;
using tolvane::ui::DuplicatesTab;
using tolvane::ui::kDuplicatedColumn;
using tolvane::ui::SizeText;

namespace {

// A search's readers held inside their first file until the test lets them go.
struct HeldReaders {
    QSemaphore entered;
    QSemaphore ended;
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
};

}  // namespace

class DuplicatesTest : public WindowTest {
    Q_OBJECT

    FixtureTree t_;

    // a/big.bin and b/copy.bin: 40,000 equal bytes; a/stranger.bin 40,000
    // others; photos/ (p1 10,000 and p2 5,000) and backup/old/, a renamed
    // copy of it; two empty files, which are never a group. 150,000 bytes.
    void MakeTree() {
        t_.FileWith("a/big.bin", std::string(40'000, 'x'));
        t_.FileWith("a/stranger.bin", std::string(40'000, 'y'));
        t_.FileWith("b/copy.bin", std::string(40'000, 'x'));
        for (const char* dir : {"photos/", "backup/old/"}) {
            t_.FileWith(std::string(dir) + "p1.jpg", std::string(10'000, 'p'));
            t_.FileWith(std::string(dir) + "p2.jpg", std::string(5'000, 'q'));
        }
        t_.FileWith("empty1", "");
        t_.FileWith("b/empty2", "");
    }

    void Walk() {
        w_->Select().cbSummary->setChecked(false);
        w_->WalkDirectory(t_.Root());
        QCOMPARE(tolvane::testing::WaitForRun(*w_), RunOutcome::kCompleted);
    }
    DuplicatesTab& Tab() { return *w_->Duplicates(); }
    DuplicatesModel& Rows() { return *Tab().Model(); }
    tolvane::ui::MapView& Map() { return tolvane::ui::MapOf(*w_->RightPane()); }
    // Starts Find Duplicates as the menu does and waits for its end.
    void Find() {
        QSignalSpy ended(&Tab(), &DuplicatesTab::SearchEnded);
        Action("actionFindDuplicates")->trigger();
        QVERIFY(Tab().Searching());
        QVERIFY(Tab().Progress()->isVisible());
        QVERIFY(ended.wait(60000));
        QVERIFY(Tab().Answer() != nullptr);
    }
    QModelIndex TreeIndex(const QString& path) {
        QModelIndex at = w_->Model()->index(0, 0);
        for (const QString& name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
            at = tolvane::testing::ChildNamed(*w_->Model(), at, name);
        return at;
    }
    // The Duplicated column's bytes of a directory of the tree.
    std::uint64_t Duplicated(const QString& path) {
        const QModelIndex index = TreeIndex(path);
        [&] { QVERIFY2(index.isValid(), qPrintable(path)); }();
        return Tab().Column()->DuplicatedBytes(w_->Model()->NodeOf(index)).value_or(~0ull);
    }
    QString Cell(const QString& path, int role) {
        return Unisolated(TreeIndex(path).siblingAtColumn(kDuplicatedColumn).data(role).toString());
    }
    int RowEndingIn(const QString& end) {
        for (int r = 0; r < Rows().rowCount(); ++r)
            if (Unisolated(Rows().RowAt(r).path).endsWith(end)) return r;
        return -1;
    }
    void ChooseRow(int row) {
        QVERIFY(row >= 0);
        Tab().Table()->setCurrentIndex(Rows().index(row, DuplicatesModel::kPath));
    }
    // Holds every reader of the next search inside its first file.
    std::shared_ptr<HeldReaders> HoldReaders() {
        auto held = std::make_shared<HeldReaders>();
        Tab().Work()->SetHooks({[held](tolvane::FileIndex) {
                                    held->entered.release();
                                    held->gate.wait();
                                },
                                [held] { held->ended.release(); }});
        return held;
    }

  private slots:
    void init() {
        OpenWindow();
        MakeTree();
    }
    void cleanup() { CloseWindow(); }

    void TheTabListsGroupsLargestReclaimableFirst() {
        QVERIFY(!Action("actionFindDuplicates")->isEnabled());
        Walk();
        QVERIFY(Action("actionFindDuplicates")->isEnabled());
        Find();
        QCOMPARE(w_->RightPane()->currentWidget(), &Tab());
        QVERIFY(!Tab().Progress()->isVisible());
        // The file group (40,000 freed), then the identical directories
        // (15,000): the files below them are not listed again.
        QCOMPARE(Rows().rowCount(), 4);
        const struct {
            QString reclaimable, size, copies;
            std::set<QString> paths;
        } groups[] = {{SizeText(40'000),
                       SizeText(40'000),
                       QStringLiteral("2"),
                       {Q(t_.Path("a/big.bin")), Q(t_.Path("b/copy.bin"))}},
                      {SizeText(15'000),
                       SizeText(15'000),
                       QStringLiteral("2"),
                       {Q(t_.Path("photos")) + '/', Q(t_.Path("backup/old")) + '/'}}};
        for (int g = 0; g < 2; ++g) {
            std::set<QString> paths;
            for (int r = 2 * g; r < 2 * g + 2; ++r) {
                QCOMPARE(Rows().index(r, DuplicatesModel::kReclaimable).data().toString(),
                         groups[g].reclaimable);
                QCOMPARE(Rows().index(r, DuplicatesModel::kSize).data().toString(), groups[g].size);
                QCOMPARE(Rows().index(r, DuplicatesModel::kCopies).data().toString(),
                         groups[g].copies);
                paths.insert(Unisolated(Rows().index(r, DuplicatesModel::kPath).data().toString()));
            }
            QCOMPARE(paths, groups[g].paths);
        }
        QVERIFY(Tab().Status()->text().startsWith(QStringLiteral("2 groups, ") + SizeText(55'000) +
                                                  QStringLiteral(" reclaimable")));
        // Copy Path on a row gives its bytes.
        QClipboard& clipboard = *QGuiApplication::clipboard();
        clipboard.clear();
        ChooseRow(RowEndingIn(QStringLiteral("copy.bin")));
        Action("actionDuplicatesCopyPath")->trigger();
        QCOMPARE(clipboard.text(), Q(t_.Path("b/copy.bin")));
    }

    void TheColumnShowsWhatBelowHasCopies() {
        QHeaderView& header = *w_->tvwDirectories->header();
        Walk();
        QVERIFY(header.isSectionHidden(kDuplicatedColumn));
        QCOMPARE(Cell(QString(), Qt::DisplayRole), QString());
        Find();
        QVERIFY(!header.isSectionHidden(kDuplicatedColumn));
        QCOMPARE(w_->Model()->headerData(kDuplicatedColumn, Qt::Horizontal).toString(),
                 QStringLiteral("Duplicated"));
        // The first copy met in the walk's order is the original: which of
        // a twin pair holds the copy depends on the directory's order.
        QCOMPARE(Duplicated(QString()), 55'000u);
        QCOMPARE(Duplicated(QStringLiteral("a")) + Duplicated(QStringLiteral("b")), 40'000u);
        QCOMPARE(Duplicated(QStringLiteral("photos")) + Duplicated(QStringLiteral("backup")),
                 15'000u);
        QCOMPARE(Duplicated(QStringLiteral("backup")), Duplicated(QStringLiteral("backup/old")));
        QCOMPARE(Cell(QString(), Qt::DisplayRole), SizeText(55'000));
        // 55,000 of 150,000 bytes.
        QVERIFY2(Cell(QString(), Qt::ToolTipRole).contains(QStringLiteral("37 % has copies")),
                 qPrintable(Cell(QString(), Qt::ToolTipRole)));
        // The identical directories are marked and name their twin.
        for (const auto& [path, twin] : {std::pair{QStringLiteral("photos"), "backup/old"},
                                         std::pair{QStringLiteral("backup/old"), "photos"}}) {
            QVERIFY(!TreeIndex(path)
                         .siblingAtColumn(kDuplicatedColumn)
                         .data(Qt::DecorationRole)
                         .isNull());
            QVERIFY2(Cell(path, Qt::ToolTipRole)
                         .contains(QStringLiteral("identical to ") + Q(t_.Path(twin)) + '/'),
                     qPrintable(Cell(path, Qt::ToolTipRole)));
        }
        QVERIFY(TreeIndex(QStringLiteral("a"))
                    .siblingAtColumn(kDuplicatedColumn)
                    .data(Qt::DecorationRole)
                    .isNull());
        // A click on its header puts the most duplicated first, everywhere.
        header.sectionClicked(kDuplicatedColumn);
        QVERIFY(w_->Model()->DuplicatedOrdered());
        QCOMPARE(header.sortIndicatorSection(), kDuplicatedColumn);
        const QModelIndex root = w_->Model()->index(0, 0);
        std::uint64_t last = ~0ull;
        for (int r = 0; r < w_->Model()->rowCount(root); ++r) {
            const std::uint64_t bytes = Duplicated(NameOf(w_->Model()->index(r, 0, root)));
            QVERIFY(bytes <= last);
            last = bytes;
        }
        QCOMPARE(Duplicated(NameOf(w_->Model()->index(0, 0, root))), 40'000u);
        // A new search drops the column it was ordered by, and the order
        // with it; another order ends it too.
        Find();
        QVERIFY(!w_->Model()->DuplicatedOrdered());
        QVERIFY(header.sortIndicatorSection() != kDuplicatedColumn);
        QCOMPARE(Duplicated(QString()), 55'000u);
        header.sectionClicked(kDuplicatedColumn);
        QVERIFY(w_->Model()->DuplicatedOrdered());
        header.sectionClicked(tolvane::ui::kSizeColumn);
        QVERIFY(!w_->Model()->DuplicatedOrdered());
        QCOMPARE(header.sortIndicatorSection(), tolvane::ui::kSizeColumn);
        // View → Tree Columns hides it, through new searches too, and
        // shows it again.
        Action("actionColumnDuplicated")->trigger();
        QVERIFY(header.isSectionHidden(kDuplicatedColumn));
        Find();
        QVERIFY(header.isSectionHidden(kDuplicatedColumn));
        Action("actionColumnDuplicated")->trigger();
        QVERIFY(!header.isSectionHidden(kDuplicatedColumn));
        // A new walk empties and hides the column.
        Walk();
        QVERIFY(header.isSectionHidden(kDuplicatedColumn));
        QVERIFY(Tab().Column() == nullptr);
        QCOMPARE(Rows().rowCount(), 0);
    }

    void ChoosingARowSelectsItInTheTreeAndMarksItsCopies() {
        Walk();
        QSignalSpy painted(&Map(), &tolvane::ui::MapView::PictureReady);
        Find();
        const struct {
            const char* row;
            const char* treeName;
            bool file;
        } cases[] = {{"copy.bin", "b", true},
                     {"big.bin", "a", true},
                     {"old/", "old", false},
                     {"photos/", "photos", false}};
        for (const auto& c : cases) {
            const int row = RowEndingIn(QString::fromLatin1(c.row));
            ChooseRow(row);
            QCOMPARE(NameOf(w_->tvwDirectories->currentIndex()), QString::fromLatin1(c.treeName));
            QCOMPARE(Map().HasOutlinedFile(), c.file);
            if (c.file) QCOMPARE(Map().OutlinedFile(), Rows().RowAt(row).file);
            // Both copies of the group are marked on the map.
            QCOMPARE(Map().MarkedTiles().size(), std::size_t{2});
            for (const auto& tile : Map().MarkedTiles()) QCOMPARE(tile.file.has_value(), c.file);
        }
        Tab().MarkOnMap()->setChecked(false);
        QVERIFY(Map().MarkedTiles().empty());
        Tab().MarkOnMap()->setChecked(true);
        QCOMPARE(Map().MarkedTiles().size(), std::size_t{2});
    }

    // Held inside a file, a search stops at once when asked, the window
    // never waiting for its reader; what the reader finds later is dropped.
    void ASearchStopsWithoutWaiting() {
        const struct {
            const char* name;
            std::function<void(DuplicatesTest&)> stop;
        } ways[] = {{"Cancel", [](DuplicatesTest& t) { t.Tab().CancelButton()->click(); }},
                    {"a new walk", [](DuplicatesTest& t) {
                         t.w_->WalkDirectory(t.t_.Root());
                         QVERIFY(!t.Tab().Searching());
                         QCOMPARE(tolvane::testing::WaitForRun(*t.w_), RunOutcome::kCompleted);
                     }}};
        for (const auto& way : ways) {
            Walk();
            const auto held = HoldReaders();
            Action("actionFindDuplicates")->trigger();
            QVERIFY(held->entered.tryAcquire(1, 60000));
            QVERIFY2(Tab().Searching(), way.name);
            QVERIFY(!Action("actionFindDuplicates")->isEnabled());
            QVERIFY(Tab().CancelButton()->isVisible());
            way.stop(*this);
            QVERIFY2(!Tab().Searching(), way.name);
            QVERIFY(!Tab().Progress()->isVisible());
            QVERIFY(Action("actionFindDuplicates")->isEnabled());
            held->release.set_value();
            QTRY_COMPARE_WITH_TIMEOUT(Tab().Work()->Threads(), 0, 60000);
            QVERIFY2(Tab().Answer() == nullptr, way.name);
            QCOMPARE(Rows().rowCount(), 0);
            QVERIFY(w_->tvwDirectories->header()->isSectionHidden(kDuplicatedColumn));
            Tab().Work()->SetHooks({});
        }
    }

    // A file gone since the walk is counted and named, and leaves no group.
    void AFileThatCannotBeReadIsNamed() {
        Walk();
        QCOMPARE(::unlink(t_.Path("b/copy.bin").c_str()), 0);
        Find();
        QCOMPARE(Tab().Answer()->result.unreadable, 1u);
        QCOMPARE(Rows().rowCount(), 2);
        QCOMPARE(RowEndingIn(QStringLiteral("copy.bin")), -1);
        QVERIFY2(Tab().Status()->text().contains(QStringLiteral("1 file could not be read")),
                 qPrintable(Tab().Status()->text()));
        QVERIFY2(Unisolated(Tab().Status()->toolTip())
                     .contains(Q(t_.Path("b/copy.bin")) + QStringLiteral(": ")),
                 qPrintable(Tab().Status()->toolTip()));
    }

    // A scan read back holds sizes, not content: nothing to read.
    void AScanReadBackIsNotSearched() {
        Walk();
        QVERIFY(Action("actionFindDuplicates")->isEnabled());
        const std::string scan = t_.Path("scan.json");
        std::ofstream(scan) << "[1,2,{},\n[{\"name\":\"/far/away\"},\n"
                               "{\"name\":\"f\",\"asize\":700},{\"name\":\"g\",\"asize\":700}]]\n";
        w_->ShowScan(scan);
        QCOMPARE(tolvane::testing::WaitForRun(*w_), RunOutcome::kCompleted);
        QVERIFY(!Action("actionFindDuplicates")->isEnabled());
        QVERIFY2(Tab().Status()->text().contains(QStringLiteral("scan read back")),
                 qPrintable(Tab().Status()->text()));
    }

    void ClosingTheWindowDoesNotWaitForTheSearch() {
        Walk();
        const auto held = HoldReaders();
        Action("actionFindDuplicates")->trigger();
        QVERIFY(held->entered.tryAcquire(1, 60000));
        // The reader is still held: the window goes all the same.
        w_->close();
        CloseWindow();
        QVERIFY(w_ == nullptr);
        held->release.set_value();
        QVERIFY(held->ended.tryAcquire(1, 60000));
    }
};

QTEST_MAIN(DuplicatesTest)
#include "duplicates_ui_tests.moc"
