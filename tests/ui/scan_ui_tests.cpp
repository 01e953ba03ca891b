// The window's side of what a run counts and of scans made elsewhere:
// `tolvane DIR`, View → Space on Disk / Length of Files, View → Count Hard
// Links Once, View → Exclude…, File → Open Scan….
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QtTest>
#include <fstream>
#include <memory>

#include "format/binary_size.h"
#include "tests/fixture_tree.h"
#include "tests/ui/run_wait.h"
#include "tests/ui/tree_rows.h"
#include "tests/ui/window_test.h"
#include "ui/base/message_box.h"
#include "ui/dialogs/frm_select.h"
#include "ui/tree/tree_columns.h"
#include "ui/tree/tree_model.h"
#include "ui/window/exclude_dialog.h"
#include "ui/window/frm_walk.h"
#include "ui/window/scan_menu.h"

using tolvane::RunOutcome;
using tolvane::testing::ChildNamed;
using tolvane::testing::FixtureTree;
using tolvane::testing::NameOf;
using tolvane::testing::Names;
using tolvane::testing::Plain;
using tolvane::testing::Q;
using tolvane::ui::frmWalk;

namespace {

std::uint64_t Allocated(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.st_blocks) * 512;
}

// 1234567 as "1,234,567", as the tree shows it in the C locale.
QString Grouped(std::uint64_t n) {
    QString digits = QString::number(static_cast<qulonglong>(n));
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
    return digits;
}

}  // namespace

class ScanWindowTest : public WindowTest {
    Q_OBJECT

  private:
    QString RootText() { return Plain(w_->Model()->index(0, 0)); }
    void Quiet() { w_->Select().cbSummary->setChecked(false); }

  private slots:
    void init() { OpenWindow(); }
    void cleanup() { CloseWindow(); }

    // `tolvane DIR`: the dialog's choices, no dialog on screen, DIR walked.
    void walkDirectoryAtOnce() {
        FixtureTree t;
        t.File("a/f", 3000);
        t.File("g", 1000);
        Quiet();
        w_->Select().obUOM[2]->setChecked(true);  // Bytes
        w_->WalkDirectory(t.Root());
        tolvane::testing::WaitForRun(*w_);
        QCOMPARE(w_->LastOutcome(), RunOutcome::kCompleted);
        QVERIFY(!w_->Select().isVisible());
        QCOMPARE(tolvane::testing::Unisolated(w_->lblPath->text()), Q(t.Root()));
        QCOMPARE(RootText(), Q(t.Root() + "    4,000 "));
        // A name that is not UTF-8 reaches the walk as its bytes.
        const std::string odd = t.Path("caf\xff");
        t.File("caf\xff/h", 500);
        w_->WalkDirectory(odd);
        tolvane::testing::WaitForRun(*w_);
        QCOMPARE(w_->LastOutcome(), RunOutcome::kCompleted);
        QCOMPARE(w_->Store().Tag(w_->Store().Root()), odd);
        QCOMPARE(w_->Store().Bytes(w_->Store().Root()), 500u);
    }

    // The switch changes every text at once and walks nothing again; the title
    // says which total is shown. The view is told in one layout change, not a
    // change per directory (which froze a window of a million directories).
    void switchMeasureWithoutWalking() {
        FixtureTree t;
        t.SparseFile("d/hole", 50'000'000);
        t.File("d/full", 10'000);
        for (int i = 0; i < 20; ++i) t.File("many/m" + std::to_string(i) + "/f", 1);
        Quiet();
        w_->Select().obUOM[2]->setChecked(true);
        w_->WalkDirectory(t.Root());
        tolvane::testing::WaitForRun(*w_);
        const double runSeconds = w_->LastRunSeconds();
        const QModelIndex d = w_->Model()->index(0, 0, w_->Model()->index(0, 0));
        QCOMPARE(Plain(d), QStringLiteral("d    50,010,000 "));
        QCOMPARE(w_->windowTitle(), QStringLiteral("Tolvane - Ostrevel"));

        QSignalSpy changed(w_->Model(), &QAbstractItemModel::dataChanged);
        QSignalSpy layouts(w_->Model(), &QAbstractItemModel::layoutChanged);
        Action("actionSpaceOnDisk")->trigger();
        QCOMPARE(layouts.count(), 1);
        QCOMPARE(changed.count(), 0);
        const std::uint64_t disk = Allocated(t.Path("d/hole")) + Allocated(t.Path("d/full"));
        QVERIFY(disk < 1'000'000);
        QCOMPARE(Plain(d), QStringLiteral("d    ") + Grouped(disk) + QLatin1Char(' '));
        // Size, Share and the tooltip count what the text counts.
        QCOMPARE(d.siblingAtColumn(tolvane::ui::kSizeColumn).data().toString(),
                 Q(tolvane::FormatBinarySize(disk, ".")));
        QVERIFY(d.data(Qt::ToolTipRole).toString().contains(Grouped(disk) + " bytes"));
        QCOMPARE(w_->windowTitle(), QStringLiteral("Tolvane - Ostrevel - Space on Disk"));
        QCOMPARE(w_->LastRunSeconds(), runSeconds);

        Action("actionLengthOfFiles")->trigger();
        QCOMPARE(Plain(d), QStringLiteral("d    50,010,000 "));
        QCOMPARE(w_->windowTitle(), QStringLiteral("Tolvane - Ostrevel"));
        QCOMPARE(layouts.count(), 2);
        QCOMPARE(changed.count(), 0);
    }

    // Largest or smallest first is by the total shown, and a switch of the
    // total puts the rows in its order.
    void orderBySizeFollowsTheTotalShown() {
        FixtureTree t;
        t.SparseFile("sparse/hole", 50'000'000);
        t.File("dense/full", 200'000);
        t.File("small/f", 100);
        Quiet();
        w_->WalkDirectory(t.Root());
        tolvane::testing::WaitForRun(*w_);
        const QModelIndex root = w_->Model()->index(0, 0);
        w_->findChild<QAction*>(QStringLiteral("actionOrderLargest"))->trigger();
        const QStringList byLength{"sparse", "dense", "small"};
        const QStringList byDisk{"dense", "small", "sparse"};
        QCOMPARE(Names(*w_->Model(), root), byLength);
        QPersistentModelIndex dense = ChildNamed(*w_->Model(), root, QStringLiteral("dense"));
        Action("actionSpaceOnDisk")->trigger();
        if (Allocated(t.Path("sparse/hole")) >= Allocated(t.Path("small/f")))
            QSKIP("the file system gave the sparse file its blocks");
        QCOMPARE(Names(*w_->Model(), root), byDisk);
        QCOMPARE(NameOf(dense), QStringLiteral("dense"));  // the rows moved, not their names
        Action("actionLengthOfFiles")->trigger();
        QCOMPARE(Names(*w_->Model(), root), byLength);
    }

    // Count Hard Links Once applies to the next run, not to the tree shown.
    void countLinksOnceNextRun() {
        FixtureTree t;
        const std::string f = t.File("a/f", 5000);
        t.Dir("b");
        QCOMPARE(link(f.c_str(), t.Path("b/f").c_str()), 0);
        Quiet();
        w_->Select().obUOM[2]->setChecked(true);
        w_->WalkDirectory(t.Root());
        tolvane::testing::WaitForRun(*w_);
        QCOMPARE(RootText(), Q(t.Root() + "    10,000 "));
        Action("actionCountLinksOnce")->trigger();
        QCOMPARE(RootText(), Q(t.Root() + "    10,000 "));
        w_->WalkDirectory(t.Root());
        tolvane::testing::WaitForRun(*w_);
        QCOMPARE(RootText(), Q(t.Root() + "    5,000 "));
    }

    // View → Exclude… sets what the next runs leave out; Cancel keeps what
    // was set; the summary says how much was left out.
    void excludeNextRuns() {
        FixtureTree t;
        t.File("keep", 1000);
        t.File("a.o", 300);
        t.File("sub/b.o", 20);
        t.File("cache/CACHEDIR.TAG", 0);
        std::ofstream(t.Path("cache/CACHEDIR.TAG"))
            << "Signature: 8a477f597d28d172789f06886806bc55\n";
        t.File("cache/data", 5000);
        w_->Select().obUOM[2]->setChecked(true);
        auto edit = [this](const QString& text, bool caches, bool accept) {
            Action("actionExclude")->trigger();
            auto* dialog = w_->findChild<tolvane::ui::ExcludeDialog*>();
            QVERIFY(dialog != nullptr);
            QVERIFY(dialog->isVisible());
            dialog->patterns->setPlainText(text);
            dialog->caches->setChecked(caches);
            if (accept) {
                dialog->accept();
            } else {
                dialog->reject();
            }
            QTRY_VERIFY(w_->findChild<tolvane::ui::ExcludeDialog*>() == nullptr);
        };
        edit(QStringLiteral("# objects\n*.o\n"), true, true);
        edit(QStringLiteral("keep"), false, false);  // cancelled: changes nothing
        w_->WalkDirectory(t.Root());
        tolvane::testing::WaitForRun(*w_);
        QCOMPARE(RootText(), Q(t.Root() + "    1,000 "));
        QVERIFY(!messages_.isEmpty());
        QVERIFY2(
            messages_.last().endsWith(QStringLiteral("\n3 entries left out by the exclusions.")),
            qPrintable(messages_.last()));
        // The dialog shows what is set, and clearing it walks everything again.
        Action("actionExclude")->trigger();
        auto* dialog = w_->findChild<tolvane::ui::ExcludeDialog*>();
        QCOMPARE(dialog->patterns->toPlainText(), QStringLiteral("*.o\n"));
        QVERIFY(dialog->caches->isChecked());
        dialog->reject();
        QTRY_VERIFY(w_->findChild<tolvane::ui::ExcludeDialog*>() == nullptr);
        edit(QString(), false, true);
        Quiet();
        w_->WalkDirectory(t.Root());
        tolvane::testing::WaitForRun(*w_);
        QCOMPARE(RootText(), Q(t.Root() + "    6,364 "));
    }

    // A scan opens as a completed run; a bad one is refused by place and the
    // tree shown stays.
    void openScan() {
        FixtureTree t;
        const std::string good = t.Path("scan.json");
        std::ofstream(good)
            << "[1,2,{},\n[{\"name\":\"/far/away\"},\n"
               "{\"name\":\"f\",\"asize\":700,\"dsize\":4096},\n"
               "[{\"name\":\"sub\"},{\"name\":\"g\",\"asize\":300,\"dsize\":4096}]]]\n";
        const std::string bad = t.Path("bad.json");
        std::ofstream(bad) << "[1,2,{},\n[{\"name\":\"/x\"},\n{\"name\":\"f\",\"asize\":-1}]]";
        Quiet();
        w_->Select().obUOM[2]->setChecked(true);
        tolvane::ui::OpenScan(*w_, Q(good));
        tolvane::testing::WaitForRun(*w_);
        QCOMPARE(w_->LastOutcome(), RunOutcome::kCompleted);
        QCOMPARE(RootText(), QStringLiteral("/far/away    1,000 "));
        QCOMPARE(tolvane::testing::Unisolated(w_->lblPath->text()), QStringLiteral("/far/away"));
        // Nothing of the scanned machine is read from this disk.
        w_->tvwDirectories_NodeClick(w_->Model()->index(0, 0));
        QVERIFY(w_->tbFiles->toPlainText().contains(QStringLiteral("its files are not listed")));

        tolvane::ui::OpenScan(*w_, Q(bad));
        QCOMPARE(tolvane::testing::WaitForRun(*w_), RunOutcome::kFailed);
        QCOMPARE(messages_.size(), 1);
        QVERIFY2(messages_[0].contains(QStringLiteral("line 3, column 21")),
                 qPrintable(messages_[0]));
        QCOMPARE(RootText(), QStringLiteral("/far/away    1,000 "));
        QCOMPARE(w_->ShownScan(), good);
        QCOMPARE(w_->Model()->rowCount(w_->Model()->index(0, 0)), 1);
    }
};

QTEST_MAIN(ScanWindowTest)
#include "scan_ui_tests.moc"
