// File → Compare with Data File… in the window: the Change column, its
// order, the gone directories in the pane, a bad file, and what ends a
// comparison.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QtTest>
#include <fstream>
#include <memory>
#include <vector>

#include "tests/fixture_tree.h"
#include "tests/ui/run_wait.h"
#include "tests/ui/tree_rows.h"
#include "tests/ui/window_test.h"
#include "ui/base/message_box.h"
#include "ui/compare/compare_controller.h"
#include "ui/compare/comparison_overlay.h"
#include "ui/dialogs/frm_select.h"
#include "ui/map/map_view.h"
#include "ui/tree/tree_columns.h"
#include "ui/tree/tree_model.h"
#include "ui/window/frm_walk.h"

using tolvane::RunOutcome;
using tolvane::testing::ChildNamed;
using tolvane::testing::FixtureTree;
using tolvane::testing::NameOf;
using tolvane::testing::NamesWith;
using tolvane::testing::Q;
using tolvane::ui::frmWalk;
using tolvane::ui::kShareColumn;
using tolvane::ui::kSizeColumn;

namespace {

// A data file as a run writes one: `records` are paths below `root` ("" is
// the root itself) with their totals.
void WriteDataFile(const std::string& file, const std::string& root,
                   const std::vector<std::pair<std::string, std::uint64_t>>& records) {
    std::ofstream out(file, std::ios::binary);
    for (const auto& [path, value] : records)
        out << "\"" << root << path << "\"," << value << "\r\n";
}

// Then: grown 100, shrunk 500, same 50, oldname 70 (gone), root 720. Now:
// grown 500, shrunk 200, same 50, new 10 (new); root 760.
void MakeTree(FixtureTree& t, std::string& dataFile) {
    t.File("grown/f", 500);
    t.File("shrunk/f", 200);
    t.File("same/f", 50);
    t.File("new/f", 10);
    dataFile = t.Root() + "-then.csv";
    WriteDataFile(dataFile, t.Root(),
                  {{"/grown", 100},
                   {"/shrunk", 500},
                   {"/same", 50},
                   {"/oldname/deep", 30},
                   {"/oldname", 70},
                   {"", 720}});
}

}  // namespace

class CompareWindowTest : public WindowTest {
    Q_OBJECT

  private:
    std::string dataFile_;

    const QAbstractItemModel& M() const { return *w_->Model(); }
    QModelIndex Root() const { return M().index(0, 0); }
    // The children's names and the cells of `column`, in the order shown.
    QStringList Rows(int column) const { return NamesWith(M(), Root(), column); }
    using NodeIdOf = tolvane::NodeId;
    using DirIndexOf = tolvane::DirIndex;
    QModelIndex ChildIndex(const char* name) const {
        return ChildNamed(M(), Root(), QLatin1String(name));
    }
    QString Header(int section) const { return M().headerData(section, Qt::Horizontal).toString(); }
    void Walk(const std::string& root) {
        w_->Select().cbSummary->setChecked(false);
        w_->Select().obUOM[2]->setChecked(true);  // Bytes
        w_->WalkDirectory(root);
        tolvane::testing::WaitForRun(*w_);
        QCOMPARE(w_->LastOutcome(), RunOutcome::kCompleted);
    }
    void Compare(const std::string& file) {
        w_->Comparison()->Load(file);
        QTRY_VERIFY(!w_->Comparison()->Loading());
    }
    void ClickHeader(int section) {
        QHeaderView* h = w_->tvwDirectories->header();
        const QPoint at(h->sectionViewportPosition(section) + h->sectionSize(section) / 2,
                        h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
    }

  private slots:
    void init() { OpenWindow(); }
    void cleanup() {
        CloseWindow();
        if (!dataFile_.empty()) std::remove(dataFile_.c_str());
    }

    // Share becomes Change with signed values, colours and tooltips, and
    // Stop Comparing brings Share back.
    void changeColumn() {
        FixtureTree t;
        MakeTree(t, dataFile_);
        QVERIFY(!Action("actionCompare")->isEnabled());  // nothing walked yet
        Walk(t.Root());
        QVERIFY(Action("actionCompare")->isEnabled());
        QVERIFY(!Action("actionStopCompare")->isEnabled());
        const QStringList shares = Rows(kShareColumn);
        QCOMPARE(Header(kShareColumn), QStringLiteral("Share"));

        QSignalSpy changed(w_->Comparison(), &tolvane::ui::CompareController::ComparisonChanged);
        Compare(dataFile_);
        QVERIFY(messages_.isEmpty());
        QVERIFY(w_->Comparison()->Comparing());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(Header(kShareColumn), QStringLiteral("Change"));
        QCOMPARE(Root().siblingAtColumn(kShareColumn).data().toString(), QStringLiteral("+40 B"));
        QCOMPARE(Rows(kShareColumn),
                 (QStringList{"grown=+400 B", "new=new", "same=0 B", "shrunk=-300 B"}));
        auto cell = [&](int row, int role) {
            return M().index(row, kShareColumn, Root()).data(role);
        };
        QCOMPARE(cell(0, Qt::ForegroundRole).value<QColor>(), tolvane::ui::kGrownColour);
        QCOMPARE(cell(3, Qt::ForegroundRole).value<QColor>(), tolvane::ui::kShrunkColour);
        QCOMPARE(cell(1, Qt::ForegroundRole).value<QColor>(), tolvane::ui::kNewColour);
        QCOMPARE(cell(0, tolvane::ui::kSharePermilleRole).toInt(), 800);  // 400 of 500
        QCOMPARE(cell(3, tolvane::ui::kSharePermilleRole).toInt(), 600);  // 300 of 500
        QCOMPARE(cell(3, Qt::ToolTipRole).toString(),
                 QStringLiteral("Now: 200\nIn the data file: 500\nChange: -300 B"));
        QCOMPARE(cell(1, Qt::ToolTipRole).toString(),
                 QStringLiteral("New since the data file: 10"));
        QCOMPARE(Root().siblingAtColumn(kShareColumn).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("Now: 760\nIn the data file: 720\nChange: +40 B\n"
                                "Below it: 1 new, 2 gone"));
        QVERIFY(Action("actionStopCompare")->isEnabled());

        // The column's every cell changes: the view is told in one layout
        // change, not a change per directory it knows (a signal each froze a
        // window of a million directories).
        QSignalSpy cells(w_->Model(), &QAbstractItemModel::dataChanged);
        QSignalSpy layouts(w_->Model(), &QAbstractItemModel::layoutChanged);
        Action("actionStopCompare")->trigger();
        QCOMPARE(cells.count(), 0);
        QCOMPARE(layouts.count(), 1);
        QVERIFY(!w_->Comparison()->Comparing());
        QCOMPARE(Header(kShareColumn), QStringLiteral("Share"));
        QCOMPARE(Rows(kShareColumn), shares);
        QVERIFY(!Action("actionStopCompare")->isEnabled());
    }

    // The Change header orders by change, largest growth first; the menu
    // offers the same and shows it; Size takes its own order back.
    void changeOrder() {
        FixtureTree t;
        MakeTree(t, dataFile_);
        Walk(t.Root());
        QVERIFY(!Action("actionOrderChange")->isEnabled() ||
                !w_->Model()->Overlay());  // only while comparing
        Compare(dataFile_);
        ClickHeader(kShareColumn);
        QVERIFY(w_->Model()->OverlayOrdered());
        QCOMPARE(Rows(kShareColumn),
                 (QStringList{"grown=+400 B", "new=new", "same=0 B", "shrunk=-300 B"}));
        QCOMPARE(w_->tvwDirectories->header()->sortIndicatorSection(), kShareColumn);
        auto* menu = w_->findChild<QMenu*>(QStringLiteral("menuOrder"));
        QVERIFY(menu);
        emit menu->aboutToShow();
        QVERIFY(Action("actionOrderChange")->isEnabled());
        QVERIFY(Action("actionOrderChange")->isChecked());

        ClickHeader(kSizeColumn);
        QVERIFY(!w_->Model()->OverlayOrdered());
        QCOMPARE(Rows(kShareColumn),
                 (QStringList{"grown=+400 B", "shrunk=-300 B", "same=0 B", "new=new"}));
        Action("actionOrderChange")->trigger();
        QCOMPARE(Rows(kShareColumn),
                 (QStringList{"grown=+400 B", "new=new", "same=0 B", "shrunk=-300 B"}));
        // Stopping returns to the tree's own order.
        Action("actionStopCompare")->trigger();
        QVERIFY(!w_->Model()->OverlayOrdered());
        QCOMPARE(w_->tvwDirectories->header()->sortIndicatorSection(), kSizeColumn);
    }

    // A click on a directory lists what went from directly below it after
    // its files.
    void goneSection() {
        FixtureTree t;
        MakeTree(t, dataFile_);
        Walk(t.Root());
        Compare(dataFile_);
        w_->tvwDirectories_NodeClick(Root());
        QTRY_VERIFY(w_->tbFiles->toPlainText().startsWith("Contents of\n" + Q(t.Root())));
        QVERIFY2(w_->tbFiles->toPlainText().endsWith(
                     QStringLiteral(" Files\n\nGone since the data file, in bytes:\n"
                                    "           70 \u2068oldname\u2069")),
                 qPrintable(w_->tbFiles->toPlainText()));
        // Below a directory that lost nothing, nothing is added.
        w_->tvwDirectories_NodeClick(M().index(0, 0, Root()));
        QTRY_VERIFY(w_->tbFiles->toPlainText().contains(QStringLiteral("Contents of")) &&
                    !w_->tbFiles->toPlainText().contains(Q(t.Root()) + "\n\n"));
        QTRY_VERIFY(!w_->tbFiles->toPlainText().contains(QStringLiteral("Gone since")));
    }

    // A file that is not a data file is refused with its reason; the view
    // stays as it was, comparison or not.
    void badFile() {
        FixtureTree t;
        MakeTree(t, dataFile_);
        Walk(t.Root());
        const std::string bad = t.Root() + "-bad.csv";
        {
            std::ofstream out(bad, std::ios::binary);
            out << "\"" << t.Root() << "\",12.5\r\n";
        }
        Compare(bad);
        QCOMPARE(messages_, QStringList{Q(bad + ": line 1: expected a whole number after the "
                                                "comma, found \".\"")});
        QVERIFY(!w_->Comparison()->Comparing());
        QCOMPARE(Header(kShareColumn), QStringLiteral("Share"));

        // A data file of another directory would make every row new.
        const std::string other = t.Root() + "-other.csv";
        WriteDataFile(other, "/elsewhere", {{"", 5}});
        Compare(other);
        QCOMPARE(messages_.size(), 2);
        QCOMPARE(messages_[1], Q(other + ": holds none of the directories of this run: it was "
                                         "written for another directory."));
        QVERIFY(!w_->Comparison()->Comparing());
        std::remove(other.c_str());
        messages_.removeLast();

        Compare(dataFile_);
        QVERIFY(w_->Comparison()->Comparing());
        QCOMPARE(M().headerData(kShareColumn, Qt::Horizontal, Qt::ToolTipRole).toString(),
                 Q("Change since the data file " + dataFile_));
        Compare(t.Root() + "-missing.csv");
        QCOMPARE(messages_.size(), 2);
        QVERIFY(messages_[1].startsWith(Q(t.Root() + "-missing.csv: ")));
        QVERIFY(w_->Comparison()->Comparing());  // the earlier comparison stays
        QCOMPARE(Header(kShareColumn), QStringLiteral("Change"));
        std::remove(bad.c_str());
    }

    // A data file a thousandfold off (bytes against a run in KB) is not
    // drawn: every change would be false. The message names the likely unit.
    void unitMismatch() {
        FixtureTree t;
        t.File("big/f", 5'000'000);
        dataFile_ = t.Root() + "-bytes.csv";
        WriteDataFile(dataFile_, t.Root(), {{"/big", 5'000'000}, {"", 5'000'000}});
        w_->Select().cbSummary->setChecked(false);
        w_->Select().obUOM[1]->setChecked(true);  // KB
        w_->WalkDirectory(t.Root());
        tolvane::testing::WaitForRun(*w_);
        Compare(dataFile_);
        QVERIFY(!w_->Comparison()->Comparing());
        QCOMPARE(Header(kShareColumn), QStringLiteral("Share"));
        QCOMPARE(messages_,
                 QStringList{Q(dataFile_ + " looks written in bytes, and this run counts "
                                           "in KB: a data file records no unit, so every "
                                           "change would be a thousandfold off. It is not "
                                           "compared; compare it with a run in bytes.")});
    }

    // A new run ends the comparison; Walk Again keeps it, with the new totals
    // of the directory walked again; switching the total shown ends it.
    void whatEndsIt() {
        FixtureTree t;
        MakeTree(t, dataFile_);
        Walk(t.Root());
        Compare(dataFile_);
        t.File("shrunk/more", 400);
        const QModelIndex shrunk = M().index(3, 0, Root());
        QCOMPARE(NameOf(shrunk), QStringLiteral("shrunk"));
        QCOMPARE(tolvane::testing::WalkAgainAndWait(*w_, w_->Model()->NodeOf(shrunk)),
                 RunOutcome::kCompleted);
        QVERIFY(w_->Comparison()->Comparing());
        QCOMPARE(Rows(kShareColumn),
                 (QStringList{"grown=+400 B", "new=new", "same=0 B", "shrunk=+100 B"}));
        QCOMPARE(Root().siblingAtColumn(kShareColumn).data().toString(), QStringLiteral("+440 B"));

        Action("actionSpaceOnDisk")->trigger();
        QVERIFY(!w_->Comparison()->Comparing());
        Action("actionLengthOfFiles")->trigger();

        Compare(dataFile_);
        QVERIFY(w_->Comparison()->Comparing());
        Walk(t.Root());
        QVERIFY(!w_->Comparison()->Comparing());
        QCOMPARE(Header(kShareColumn), QStringLiteral("Share"));
        QVERIFY(Action("actionCompare")->isEnabled());
    }

    // View → Colour Map by Growth: while comparing, each directory's tiles
    // show its change; ending the comparison gives back the file types.
    void mapByGrowth() {
        namespace map = tolvane::map;
        FixtureTree t;
        MakeTree(t, dataFile_);
        Walk(t.Root());
        auto& view = *w_->findChild<tolvane::ui::MapView*>(QStringLiteral("mapView"));
        QAction* byGrowth = Action("actionMapByGrowth");
        QVERIFY(!byGrowth->isEnabled());
        Action("actionMap")->trigger();
        QTRY_VERIFY(view.PictureCurrent());
        Compare(dataFile_);
        QVERIFY(byGrowth->isEnabled());
        byGrowth->trigger();
        QVERIFY(view.ShowsGrowth());
        QTRY_VERIFY(view.PictureCurrent());

        // The pixel at the middle of the file tile of each directory.
        auto colourOf = [&](const char* name) {
            const NodeIdOf node = w_->Model()->NodeOf(ChildIndex(name));
            for (int y = 2; y < view.height(); y += 3) {
                for (int x = 2; x < view.width(); x += 3) {
                    const map::Hit hit = view.HitAt(QPoint(x, y));
                    if (hit.found && hit.item.dir == node) {
                        const QPoint mid(int((hit.rect.x0 + hit.rect.x1) / 2),
                                         int((hit.rect.y0 + hit.rect.y1) / 2));
                        return view.Picture().pixelColor(mid);
                    }
                }
            }
            return QColor();
        };
        // Hovering says the directory's change too.
        const QModelIndex grownIndex = ChildIndex("grown");
        QPoint onGrown(-1, -1);
        for (int y = 2; y < view.height() && onGrown.x() < 0; y += 3) {
            for (int x = 2; x < view.width() && onGrown.x() < 0; x += 3) {
                const map::Hit hit = view.HitAt(QPoint(x, y));
                if (hit.found && hit.item.dir == w_->Model()->NodeOf(grownIndex))
                    onGrown = QPoint(x, y);
            }
        }
        QMouseEvent move(QEvent::MouseMove, QPointF(onGrown), view.mapToGlobal(QPointF(onGrown)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &move);
        QVERIFY2(view.HoverText().endsWith(
                     QStringLiteral("\nIts directory: +400 B since the data file")),
                 qPrintable(view.HoverText()));
        const QColor grown = colourOf("grown");
        const QColor shrunk = colourOf("shrunk");
        const QColor same = colourOf("same");
        QVERIFY(grown.isValid() && shrunk.isValid() && same.isValid());
        QVERIFY2(grown.red() > grown.green() + 40, qPrintable(grown.name()));
        QVERIFY2(shrunk.green() > shrunk.red() + 40, qPrintable(shrunk.name()));
        QVERIFY2(std::abs(same.red() - same.green()) < 12, qPrintable(same.name()));

        // Walk Again makes the comparison anew and keeps the colouring.
        QCOMPARE(tolvane::testing::WalkAgainAndWait(*w_, w_->Model()->NodeOf(ChildIndex("same"))),
                 RunOutcome::kCompleted);
        QVERIFY(byGrowth->isChecked());
        QVERIFY(view.ShowsGrowth());

        Action("actionStopCompare")->trigger();
        QVERIFY(!byGrowth->isEnabled());
        QVERIFY(!byGrowth->isChecked());
        QVERIFY(!view.ShowsGrowth());
        QTRY_VERIFY(view.PictureCurrent());
    }

    // Walk Again packs the tree and renumbers its nodes; the map, still of
    // the run, must keep finding its directories in the tree: a click, the
    // outline and the growth colours.
    void mapAfterWalkAgain() {
        namespace map = tolvane::map;
        FixtureTree t;
        t.File("a/x/f", 100);
        t.File("a/y/f", 100);
        t.File("b/f", 3000);
        t.File("c/f", 2000);
        dataFile_ = t.Root() + "-then.csv";
        WriteDataFile(dataFile_, t.Root(), {{"/b", 1000}, {"/c", 4000}, {"", 5200}});
        Walk(t.Root());
        auto& view = *w_->findChild<tolvane::ui::MapView*>(QStringLiteral("mapView"));
        Action("actionMap")->trigger();
        QTRY_VERIFY(view.PictureCurrent());
        auto dirNamed = [&](const std::string& path) {
            const auto& store = *view.Data()->store;
            for (DirIndexOf d = 0; d < store.DirectoryCount(); ++d)
                if (store.Path(d) == path) return d;
            return DirIndexOf(~0u);
        };
        auto pointOn = [&](DirIndexOf dir) {
            for (int y = 2; y < view.height(); y += 3) {
                for (int x = 2; x < view.width(); x += 3) {
                    const map::Hit hit = view.HitAt(QPoint(x, y));
                    if (hit.found && hit.item.dir == dir) return QPoint(x, y);
                }
            }
            return QPoint(-1, -1);
        };
        const DirIndexOf b = dirNamed(t.Path("b"));
        const DirIndexOf c = dirNamed(t.Path("c"));

        // "a" loses x: every node after it moves down.
        tolvane::testing::RemoveTree(t.Path("a/x"));
        QCOMPARE(tolvane::testing::WalkAgainAndWait(*w_, w_->Model()->NodeOf(ChildIndex("a"))),
                 RunOutcome::kCompleted);
        const QPoint onB = pointOn(b);
        QVERIFY(onB.x() >= 0);
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, onB);
        QCOMPARE(w_->Model()
                     ->data(w_->tvwDirectories->currentIndex(),
                            tolvane::ui::DirectoryTreeModel::kTagRole)
                     .toString(),
                 Q(t.Path("b")));
        w_->tvwDirectories->setCurrentIndex(ChildIndex("c"));
        QCOMPARE(view.Selected(), c);

        // b grew, c shrank: their tiles say so, by the map's numbers.
        Compare(dataFile_);
        Action("actionMapByGrowth")->trigger();
        QTRY_VERIFY(view.PictureCurrent() && view.ShowsGrowth());
        const QColor grown = view.Picture().pixelColor(pointOn(b));
        const QColor shrunk = view.Picture().pixelColor(pointOn(c));
        QVERIFY2(grown.red() > grown.green() + 30, qPrintable(grown.name()));
        QVERIFY2(shrunk.green() > shrunk.red() + 30, qPrintable(shrunk.name()));
    }
};

QTEST_MAIN(CompareWindowTest)
#include "compare_ui_tests.moc"
