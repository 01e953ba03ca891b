// The tree's columns, orders, names, tooltips, marks, keyboard, listings read
// off the window's thread, and the commands on a directory, driven as a user
// would drive them.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGlyphRun>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

#include "listing/contents_listing.h"
#include "tests/fixture_tree.h"
#include "tests/ui/run_wait.h"
#include "tests/ui/tree_rows.h"
#include "ui/base/message_box.h"
#include "ui/compare/compare_controller.h"
#include "ui/dialogs/frm_select.h"
#include "ui/map/map_pane.h"
#include "ui/map/map_view.h"
#include "ui/tree/time_delegate.h"
#include "ui/tree/tree_actions.h"
#include "ui/tree/tree_columns.h"
#include "ui/tree/tree_model.h"
#include "ui/views/files_tab.h"
#include "ui/views/files_tab_model.h"
#include "ui/views/listing_reader.h"
#include "ui/window/frm_walk.h"
#include "ui/window/main_menu.h"

using tolvane::Listing;
using tolvane::ListingSource;
using tolvane::RunOutcome;
using tolvane::testing::ChildNamed;
using tolvane::testing::Column;
using tolvane::testing::FixtureTree;
using tolvane::testing::MakeSmallTree;
using tolvane::testing::NameOf;
using tolvane::testing::Names;
using tolvane::testing::Plain;
using tolvane::testing::Q;
using tolvane::ui::DirectoryTreeModel;
using tolvane::ui::frmSelect;
using tolvane::ui::frmWalk;

namespace {

// A directory name holding a right-to-left override and a line feed.
constexpr const char* kOddName = "z\xE2\x80\xAEtxt.exe\nx";

// The system's listings, with some directories made to fail as a dead disk
// or a mount point would, and reads counted.
class ScriptedSource final : public ListingSource {
  public:
    // Shared by the test and by every ScriptedSource that the window's two factories create, so
    // the walk and the listings both obey one script. The test sets its fields, and the readers
    // act on them on their own threads.
    struct Script {
        // Full paths matched exactly. A read of one returns an empty listing, marked as failed
        // with EACCES or as a mount point.
        std::set<std::string> unreadable, mountPoints;
        // Counts every Open call, including blocked, scripted and passed-through reads. It is
        // atomic because readers increment it off the window's thread while the test loads it.
        std::atomic<int> reads{0};
        // A read of `blockedPath` waits until `released`.
        std::string blockedPath;
        // Guards the handshake below: blockedEntered tells the test that the reader has reached
        // the block, and released lets the reader go on.
        std::mutex mutex;
        std::condition_variable cv;
        // Once set, it stays set, so any later read of blockedPath passes straight through. Both
        // abandonedListing and cleanup rely on this.
        bool released = false;
        // Set by the reader under the mutex before it waits, so the test's wait_for can tell that
        // the read is actually in flight rather than still queued.
        bool blockedEntered = false;
    };
    // Each instance owns its own system source, but all of them share the one script, which the
    // shared_ptr keeps alive while any source lives.
    explicit ScriptedSource(std::shared_ptr<Script> script)
        : script_(std::move(script)), system_(tolvane::MakeSystemListingSource()) {}

  private:
    // Runs in this order: count, then block if scripted, then a scripted failure, and otherwise a
    // plain system read with the parent lease and name. A path that is both blocked and unreadable
    // therefore waits first and then fails.
    tolvane::ListingLease Open(const std::string& path, const tolvane::ListingLease* parent,
                               std::string_view name) override {
        // Counted before the block, so a read still waiting already shows in reads.
        ++script_->reads;
        // An exact string match on the full path the reader asks for.
        if (path == script_->blockedPath) {
            // The flag is set and notified under the same lock the test waits on, so the test
            // cannot miss the change. The predicate wait ignores spurious wakeups until released
            // is true.
            std::unique_lock lock(script_->mutex);
            script_->blockedEntered = true;
            script_->cv.notify_all();
            script_->cv.wait(lock, [&] { return script_->released; });
        }
        // A path in either set takes the scripted branch.
        if (script_->unreadable.count(path) || script_->mountPoints.count(path)) {
            // Reading it by path keeps the parent's held state in step.
            tolvane::ListingLease lease = system_->Read(path);
            // The real entries are cleared, so the directory shows as empty. This is why "locked"
            // and "mnt" total 0 in marks even though each holds a 100-byte file.
            Listing& out = EntriesOf(lease);
            out.Clear();
            // Only an unreadable path reports an error; a mount point reports none and is marked
            // instead.
            out.readError = script_->unreadable.count(path) > 0 ? EACCES : 0;
            out.mountPoint = script_->mountPoints.count(path) > 0;
            return lease;
        }
        // An unscripted directory is read as the system would read it, relative to its parent's
        // lease.
        return system_->Read(path, parent, name);
    }
    // The system source lends the directories and takes them back itself.
    bool TakeBack(tolvane::ListedDirectory&) noexcept override { return true; }

    // The script is shared with the test fixture.
    std::shared_ptr<Script> script_;
    // The real source that does every actual read.
    std::unique_ptr<ListingSource> system_;
};

// Registered as the handler for the "file" scheme, so opening in a file manager lands here instead
// of launching anything. The handler is named by the string "open", which is why it must be a
// slot.
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    // Every URL the window asked to open, in order.
    QList<QUrl> urls;
  public slots:
    // Records the URL and opens nothing.
    void open(const QUrl& url) { urls << url; }
};

}  // namespace

// Each test gets a fresh window from init: shown, fed by scripted sources, and watched by a model
// tester. Message boxes are caught as text.
class TreeWindowTest : public QObject {
    Q_OBJECT

  private:
    // Rebuilt for every test and destroyed in cleanup.
    std::unique_ptr<frmWalk> w_;
    // Checks the tree model's consistency on every change and turns a breach into a test failure.
    std::unique_ptr<QAbstractItemModelTester> tester_;
    // The script that the current window's sources read.
    std::shared_ptr<ScriptedSource::Script> script_;
    // The text of each message box the window raised during the test, in order.
    QStringList messages_;

    // The zero timer is queued before the click, so it runs on the event loop's next turn, once
    // the dialog is up. It fills in the path, unchecks Summary so no summary box adds to
    // messages_, lets configure override these defaults, and presses OK.
    RunOutcome RunThroughDialog(const QString& root,
                                std::function<void(frmSelect&)> configure = {}) {
        QTimer::singleShot(0, w_.get(), [this, root, configure] {
            frmSelect& d = w_->Select();
            d.SetDirectoryPath(root.toStdString());
            d.cbSummary->setChecked(false);
            if (configure) configure(d);
            QTest::mouseClick(d.cmdOK, Qt::LeftButton);
        });
        // The click opens the dialog; the queued timer then answers it.
        QTest::mouseClick(w_->cmdSelect, Qt::LeftButton);
        // Waits until the run ends and returns its outcome.
        return tolvane::testing::WaitForRun(*w_);
    }

    // The window's tree model.
    const DirectoryTreeModel& M() const { return *w_->Model(); }
    // The run's root is the model's single top-level row.
    QModelIndex Root() const { return M().index(0, 0); }

    // Clicks the middle of the section at its current position in the viewport, so the click still
    // lands on it when sections are moved or scrolled.
    void ClickHeader(int section) {
        QHeaderView* h = w_->tvwDirectories->header();
        const QPoint at(h->sectionViewportPosition(section) + h->sectionSize(section) / 2,
                        h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
    }

    // Scrolling first places the row inside the viewport, so its visual rectangle is a real place
    // to click.
    void Click(const QModelIndex& index) {
        w_->tvwDirectories->scrollTo(index);
        QTest::mouseClick(w_->tvwDirectories->viewport(), Qt::LeftButton, {},
                          w_->tvwDirectories->visualRect(index).center());
    }

    // A listing's CRLF line ends turned into LF, as a text pane would show them.
    static QString Listed(const std::string& crlf) {
        return Q(crlf).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }

  private slots:
    // Order matters here. The handler goes in before the window exists, so no message escapes. The
    // script is made before the factories copy its shared_ptr, so every source of this window sees
    // it.
    void init() {
        messages_.clear();
        tolvane::ui::SetMessageHandler(
            [this](QWidget*, const QString& text, const QString&) { messages_ << text; });
        script_ = std::make_shared<ScriptedSource::Script>();
        w_ = std::make_unique<frmWalk>();
        // Only "/" is offered as a drive, whatever the machine has.
        w_->SetDriveLister([] { return std::vector<std::string>{"/"}; });
        // Ending the program is replaced by a call that does nothing, so the test application
        // keeps running.
        w_->SetEndProgram([] {});
        // A zero interval between event turns.
        w_->SetEventTurnInterval(std::chrono::milliseconds(0));
        auto script = script_;
        // Both walking and listing go through scripted sources bound to this test's script.
        w_->SetWalkSourceFactory([script] { return std::make_unique<ScriptedSource>(script); });
        w_->SetListingFactory([script] { return std::make_unique<ScriptedSource>(script); });
        // Built on the new window's model, so every later change is checked.
        tester_ = std::make_unique<QAbstractItemModelTester>(
            w_->Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        w_->show();
        // Clicks and geometry need the window mapped, so no test starts until it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    }

    // Any blocked reader is released before the window is destroyed. The tester goes before the
    // model it watches.
    void cleanup() {
        // A read a test left blocked must not outlive its script.
        {
            std::lock_guard lock(script_->mutex);
            // Also releases every later read of the blocked path.
            script_->released = true;
        }
        script_->cv.notify_all();
        tester_.reset();
        w_.reset();
        // Message boxes behave normally again once the test is done.
        tolvane::ui::SetMessageHandler({});
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    }

    // Worked numbers. The rows are directories only, so r.bin (2,048) counts in the root's total
    // but has no row. Size: a = 3,000 / 1,024 = 2.93 KiB, and the root = 6,584 / 1,024 = 6.43 KiB.
    // Share: 3,000 / 6,584 = 45.56% and 1,536 / 6,584 = 23.33%.
    void columnValues() {
        FixtureTree t;
        MakeSmallTree(t);
        QCOMPARE(RunThroughDialog(Q(t.Root())), RunOutcome::kCompleted);
        QVERIFY(!w_->tvwDirectories->isHeaderHidden());
        QCOMPARE(M().headerData(0, Qt::Horizontal).toString(), QStringLiteral("Directory"));
        QCOMPARE(M().headerData(1, Qt::Horizontal).toString(), QStringLiteral("Size"));
        QCOMPARE(M().headerData(2, Qt::Horizontal).toString(), QStringLiteral("Share"));
        // The first column is the run's text, as before.
        QCOMPARE(Column(M(), Root(), 0), (QStringList{"a    3,000 ", "B2    1,536 ", "b10    0 "}));
        QCOMPARE(Column(M(), Root(), 1), (QStringList{"2.93 KiB", "1.50 KiB", "0 B"}));
        QCOMPARE(Column(M(), Root(), 2), (QStringList{"45.6%", "23.3%", "0.0%"}));
        QCOMPARE(Root().siblingAtColumn(1).data().toString(), QStringLiteral("6.43 KiB"));
        QCOMPARE(Root().siblingAtColumn(2).data().toString(), QStringLiteral("100.0%"));
        // The share role truncates: 3,000 × 1,000 / 6,584 = 455.6 gives 455, while the text rounds
        // to 45.6%.
        QCOMPARE(M().index(0, 2, Root()).data(tolvane::ui::kSharePermilleRole).toInt(), 455);
        // Only the first column has children.
        QCOMPARE(M().rowCount(Root().siblingAtColumn(1)), 0);
    }

    // Totals here are a 3,000, B2 2,536 and b10 0. The walk's own order happens to be a, B2, b10.
    void sizeOrderToggle() {
        FixtureTree t;
        MakeSmallTree(t);
        t.File("B2/h", 1000);  // B2: 2,536, a: 3,000, b10: 0
        QCOMPARE(RunThroughDialog(Q(t.Root())), RunOutcome::kCompleted);
        const QStringList run{"a", "B2", "b10"};
        QCOMPARE(Names(M(), Root()), run);
        // The current item keeps its node across every reordering.
        const QModelIndex b2 = ChildNamed(M(), Root(), QStringLiteral("B2"));
        w_->tvwDirectories->setCurrentIndex(b2);
        // The section clicked, the order expected after the click, and the section that should
        // carry the sort indicator (-1 for none).
        const struct {
            int section;
            QStringList names;
            int indicator;
        } clicks[] = {{1, {"a", "B2", "b10"}, 1},
                      {1, {"b10", "B2", "a"}, 1},
                      {2, {"a", "B2", "b10"}, 1},
                      {2, {"b10", "B2", "a"}, 1},
                      {0, run, -1}};
        // Per the table, clicking a numbers column twice goes from largest first to smallest
        // first, and clicking Directory returns to the walk's order with no indicator.
        for (const auto& c : clicks) {
            ClickHeader(c.section);
            QCOMPARE(Names(M(), Root()), c.names);
            QCOMPARE(w_->tvwDirectories->header()->sortIndicatorSection(), c.indicator);
            // The view shows the model's rows in the model's order.
            QStringList shown;
            // Walks the rows as the view lays them out. Only the first three are compared, which
            // are the root's children as long as none of them is expanded.
            for (QModelIndex i = w_->tvwDirectories->indexBelow(Root()); i.isValid();
                 i = w_->tvwDirectories->indexBelow(i)) {
                shown << NameOf(i);
            }
            QCOMPARE(shown.mid(0, 3), c.names);
            // B2 set as current before the loop is still current after each reorder.
            QCOMPARE(NameOf(w_->tvwDirectories->currentIndex()), QStringLiteral("B2"));
        }
        // Largest first, then a new run: the order holds for it too.
        ClickHeader(1);
        // Now b10 holds 9,000 and becomes the largest: b10 9,000, a 3,000, B2 2,536.
        t.File("b10/big", 9000);
        QCOMPARE(RunThroughDialog(Q(t.Root())), RunOutcome::kCompleted);
        QCOMPARE(Names(M(), Root()), (QStringList{"b10", "a", "B2"}));
        // The View menu offers the same orders.
        auto* asWalked = w_->findChild<QAction*>(QStringLiteral("actionOrderRun"));
        QVERIFY(asWalked != nullptr);
        asWalked->trigger();
        QCOMPARE(Names(M(), Root()), (QStringList{"a", "B2", "b10"}));
    }

    // The directory "new\nline" holds 70 + 5 = 75 bytes. Its line feed shows as U+240A, the tab as
    // U+2409 and the escape as U+241B. The override shows as the text "<U+202E>", and each name is
    // wrapped in U+2068…U+2069.
    void visibleControlCharacters() {
        FixtureTree t;
        t.File("new\nline/tab\there", 70);
        t.File("new\nline/esc\x1b", 5);
        t.File("rtl\u202etxt.exe/f", 5);
        QCOMPARE(RunThroughDialog(Q(t.Root())), RunOutcome::kCompleted);
        // Found by the shown form, since NameOf reads the text and not the raw bytes.
        const QModelIndex dir = ChildNamed(M(), Root(), QString::fromUtf8("new\u240aline"));
        QCOMPARE(dir.data().toString(), QString::fromUtf8("\u2068new\u240aline\u2069    75 "));
        // An override shown, not obeyed, and isolated: it cannot turn
        // "txt.exe    5" into "5    exe.txt".
        const QModelIndex rtl = ChildNamed(M(), Root(), QStringLiteral("rtl<U+202E>txt.exe"));
        QCOMPARE(rtl.data().toString(), QString::fromUtf8("\u2068rtl<U+202E>txt.exe\u2069    5 "));
        QVERIFY(rtl.data(Qt::ToolTipRole)
                    .toString()
                    .startsWith(QString::fromUtf8("\u2068") + Q(t.Root()) +
                                QStringLiteral("/rtl<U+202E>txt.exe\u2069\n")));
        QVERIFY(dir.data(Qt::ToolTipRole).toString().contains(QString::fromUtf8("new\u240aline")));
        // The pictures are drawn, not shown as empty boxes: the tree's font,
        // or the one the system falls back on, has a glyph for each.
        QTextLayout layout(QString::fromUtf8("\u240a\u2409\u241b"), w_->tvwDirectories->font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        int glyphs = 0;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            for (quint32 glyph : run.glyphIndexes()) {
                QVERIFY2(glyph != 0, qPrintable(run.rawFont().familyName() +
                                                QStringLiteral(" has no control pictures")));
                ++glyphs;
            }
        }
        QCOMPARE(glyphs, 3);
        // The tag, used to read the disk, keeps the real byte.
        QCOMPARE(dir.data(DirectoryTreeModel::kTagRole).toString(), Q(t.Path("new\nline")));
        // The listing arrives from a reader thread, hence the retrying comparison.
        Click(dir);
        QTRY_COMPARE(
            w_->tbFiles->toPlainText(),
            QString::fromUtf8("Contents of\n") + Q(t.Root()) +
                QString::fromUtf8("/new\u240aline\n\n           70 \u2068tab\u2409here\u2069\n"
                                  "            5 \u2068esc\u241b\u2069\n\n"
                                  "           75 Total Bytes\n            2 Files"));
        // The command line's listing keeps the bytes.
        auto source = tolvane::MakeSystemListingSource();
        // Read straight from the system source, with no window involved.
        const std::string bytes = tolvane::ContentsText(*source, t.Path("new\nline"), true);
        // The raw tab and the CRLF line end are still present.
        QVERIFY(bytes.find("tab\there\r\n") != std::string::npos);
        QVERIFY(bytes.find(t.Path("new\nline") + "\r\n") != std::string::npos);

        // The path above the tree, walked from a directory so named.
        QCOMPARE(RunThroughDialog(Q(t.Path("rtl\u202etxt.exe"))), RunOutcome::kCompleted);
        QCOMPARE(w_->lblPath->text(),
                 QChar(0x2068) + Q(t.Root()) + QStringLiteral("/rtl<U+202E>txt.exe\u2069"));
        t.Dir("two\nlines");
        QCOMPARE(RunThroughDialog(Q(t.Path("two\nlines"))), RunOutcome::kCompleted);
        QCOMPARE(w_->lblPath->text(),
                 QChar(0x2068) + Q(t.Root()) + QStringLiteral("/two\u240alines\u2069"));
    }

    // a holds x/f 3,000 + x/f2 1 + y/z/f 2 = 3,003 bytes in 3 files. Its subdirectories at all
    // levels are x, y and z, which makes 3. 3,003 / 1,024 rounds to 2.93 KiB.
    void tooltips() {
        FixtureTree t;
        MakeSmallTree(t);
        t.File("a/x/f2", 1);
        t.File("a/y/z/f", 2);
        QCOMPARE(RunThroughDialog(Q(t.Root())), RunOutcome::kCompleted);
        const QModelIndex a = ChildNamed(M(), Root(), QStringLiteral("a"));
        const QString expected = QChar(0x2068) + Q(t.Path("a")) + QChar(0x2069) +
                                 "\n3,003 bytes (2.93 KiB)\n3 files, 3 subdirectories (all "
                                 "levels)\nRead in full.";
        // Every column gives the same tooltip.
        for (int column = 0; column < 3; ++column) {
            QCOMPARE(a.siblingAtColumn(column).data(Qt::ToolTipRole).toString(), expected);
        }
        // An empty directory still reads as fully read, with zeros.
        const QModelIndex b10 = ChildNamed(M(), Root(), QStringLiteral("b10"));
        QVERIFY(b10.data(Qt::ToolTipRole)
                    .toString()
                    .endsWith(QStringLiteral("\n0 bytes (0 B)\n0 files, 0 subdirectories (all "
                                             "levels)\nRead in full.")));
    }

    // Pressing Down three times from the root goes a, B2, b10, which is row 2. Exactly one more
    // read after the click means the listings for a and B2 were never started.
    void keyboardListing() {
        FixtureTree t;
        MakeSmallTree(t);
        QCOMPARE(RunThroughDialog(Q(t.Root())), RunOutcome::kCompleted);
        auto* reader = w_->Listings();
        Click(Root());
        QTRY_VERIFY(w_->tbFiles->toPlainText().startsWith("Contents of\n" + Q(t.Root()) + "\n"));
        // The count once the root's listing is shown; the down presses are measured from here.
        const int readsAfterClick = script_->reads;
        w_->tvwDirectories->setFocus();
        // Down three times at once, as a held key does: only the last one is read.
        for (int i = 0; i < 3; ++i) QTest::keyClick(w_->tvwDirectories, Qt::Key_Down);
        QCOMPARE(w_->tvwDirectories->currentIndex(), M().index(2, 0, Root()));
        QTRY_VERIFY(w_->tbFiles->toPlainText().startsWith("Contents of\n" + Q(t.Path("b10"))));
        QCOMPARE(script_->reads.load(), readsAfterClick + 1);
        // Two results: the root's from the click and b10's. Skipped rows produce none.
        QTRY_COMPARE(reader->ResultsArrived(), std::uint64_t(2));
        // Home, End and typing a name move the current item, and the listing follows.
        QTest::keyClick(w_->tvwDirectories, Qt::Key_Home);
        QTRY_VERIFY(w_->tbFiles->toPlainText().startsWith("Contents of\n" + Q(t.Root()) + "\n"));
        QTest::keyClicks(w_->tvwDirectories, QStringLiteral("B2"));
        QTRY_VERIFY(w_->tbFiles->toPlainText().startsWith("Contents of\n" + Q(t.Path("B2"))));
        // Enter still presses "Setup and Start".
        bool dialogShown = false;
        QTimer::singleShot(0, w_.get(), [&] {
            dialogShown = w_->Select().isVisible();
            QTest::mouseClick(w_->Select().cmdCancel, Qt::LeftButton);
        });
        QTest::keyClick(w_->tvwDirectories, Qt::Key_Return);
        QVERIFY(dialogShown);
    }

    // An asterisk expands everything below the current row whichever column is current. a/x/y
    // gives x a child, so three levels must open.
    void asteriskFromEveryColumn() {
        FixtureTree t;
        MakeSmallTree(t);
        t.Dir("a/x/y");
        QCOMPARE(RunThroughDialog(Q(t.Root())), RunOutcome::kCompleted);
        QTreeView* view = w_->tvwDirectories;
        view->setFocus();
        for (int column :
             {tolvane::ui::kNameColumn, tolvane::ui::kSizeColumn, tolvane::ui::kShareColumn}) {
            // Collapsed again before each column, so each pass proves its own expansion.
            view->collapseAll();
            view->setCurrentIndex(Root().siblingAtColumn(column));
            QCOMPARE(view->currentIndex().column(), column);
            QTest::keyClick(view, Qt::Key_Asterisk);
            const QModelIndex a = ChildNamed(M(), Root(), QStringLiteral("a"));
            const QModelIndex x = ChildNamed(M(), a, QStringLiteral("x"));
            QVERIFY2(view->isExpanded(Root()) && view->isExpanded(a) && view->isExpanded(x),
                     qPrintable(QStringLiteral("from column %1").arg(column)));
            // The current row stays on the root; only expansion changes.
            QCOMPARE(view->currentIndex().row(), Root().row());
        }
    }

    // blockedPath is set after the run because the walk reads through the same script, and a
    // blocked "a" would have stalled the walk itself.
    void abandonedListing() {
        FixtureTree t;
        MakeSmallTree(t);
        QCOMPARE(RunThroughDialog(Q(t.Root())), RunOutcome::kCompleted);
        script_->blockedPath = t.Path("a");
        auto* reader = w_->Listings();
        // A directory that does not answer: the pointer is busy at once,
        // and the window goes on answering.
        Click(ChildNamed(M(), Root(), QStringLiteral("a")));
        // The pointer turns busy right at the click, before the reader has even reached the block.
        QVERIFY(QApplication::overrideCursor() != nullptr);
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            std::unique_lock lock(script_->mutex);
            // Waits, with a limit, until the read of a really is held, so the checks below happen
            // while it is in flight.
            QVERIFY(script_->cv.wait_for(lock, std::chrono::seconds(30),
                                         [&] { return script_->blockedEntered; }));
        }
        const QString before = w_->tbFiles->toPlainText();
        // Largest first gives a 3,000, B2 1,536, b10 0, the same order as walked.
        ClickHeader(1);  // the window still answers
        QCOMPARE(Names(M(), Root()), (QStringList{"a", "B2", "b10"}));
        // The pane still shows what it showed before the click on a, since that read has not
        // returned.
        QCOMPARE(w_->tbFiles->toPlainText(), before);
        // Another directory, clicked meanwhile, is listed; the first read is abandoned.
        Click(ChildNamed(M(), Root(), QStringLiteral("B2")));
        QTRY_VERIFY(w_->tbFiles->toPlainText().startsWith("Contents of\n" + Q(t.Path("B2"))));
        // The busy pointer ends with B2's listing, even though the read of a is still held.
        QVERIFY(QApplication::overrideCursor() == nullptr);
        {
            std::lock_guard lock(script_->mutex);
            script_->released = true;
        }
        script_->cv.notify_all();
        // Once released, the read of a does arrive, as the second result, but it is dropped: the
        // pane keeps B2.
        QTRY_COMPARE(reader->ResultsArrived(), std::uint64_t(2));
        QVERIFY(w_->tbFiles->toPlainText().startsWith("Contents of\n" + Q(t.Path("B2"))));
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    // The scripted source empties "locked" and "mnt", so each totals 0 despite its 100-byte file.
    // The link in a is counted by its own size, not followed: 3,000 plus 5 for "../B2" gives
    // 3,005. B2 is not counted twice.
    void marks() {
        FixtureTree t;
        MakeSmallTree(t);
        t.File("locked/hidden", 100);
        t.File("mnt/other-disk", 100);
        t.Symlink("a/link", "../B2");
        script_->unreadable.insert(t.Path("locked"));
        script_->mountPoints.insert(t.Path("mnt"));
        QCOMPARE(RunThroughDialog(Q(t.Root())), RunOutcome::kCompleted);
        // reason is the text the tooltip must hold when the row is marked; null means an unmarked
        // directory.
        const struct {
            const char* name;
            const char* text;
            const char* reason;
        } cases[] = {
            {"locked", "locked    0 ", "Could not be read"},
            {"mnt", "mnt    0 ", "Another file system is mounted here"},
            {"a", "a    3,005 ", "Holds links"},  // the link counts by its own size
            {"B2", "B2    1,536 ", nullptr},
        };
        for (const auto& c : cases) {
            const QModelIndex i = ChildNamed(M(), Root(), QString::fromLatin1(c.name));
            QVERIFY2(i.isValid(), c.name);
            QCOMPARE(Plain(i), QString::fromLatin1(c.text));
            const QString tip = i.data(Qt::ToolTipRole).toString();
            // A marked row has an icon and a reason, and lacks the "Read in full." line.
            if (c.reason) {
                QVERIFY2(!i.data(Qt::DecorationRole).value<QIcon>().isNull(), c.name);
                QVERIFY2(tip.contains(QString::fromLatin1(c.reason)), qPrintable(tip));
                QVERIFY(!tip.contains(QStringLiteral("Read in full.")));
            } else {
                QVERIFY2(i.data(Qt::DecorationRole).isNull(), c.name);
                QVERIFY2(tip.endsWith(QStringLiteral("Read in full.")), qPrintable(tip));
            }
        }

        // The Files tab marks the same subdirectories with the same icons
        // and says why; an unmarked one is a plain directory.
        w_->RightPane()->setCurrentIndex(tolvane::ui::kFilesTab);
        w_->tvwDirectories->setCurrentIndex(Root());
        const tolvane::ui::FilesTabModel& files = *w_->Files()->Model();
        QTRY_COMPARE(files.Listed(), M().NodeOf(Root()));
        for (const auto& c : cases) {
            int row = 0;
            // Finds the row by its shown name. A case missing from the listing leaves row equal to
            // rowCount and fails just below.
            while (row < files.rowCount() &&
                   Plain(files.index(row, tolvane::ui::kEntryNameColumn)) != c.name)
                ++row;
            QVERIFY2(row < files.rowCount(), c.name);
            const QModelIndex name = files.index(row, tolvane::ui::kEntryNameColumn);
            const QModelIndex size = files.index(row, tolvane::ui::kEntrySizeColumn);
            const QIcon icon = name.data(Qt::DecorationRole).value<QIcon>();
            QVERIFY2(!icon.isNull(), c.name);
            const QIcon inTree = ChildNamed(M(), Root(), QString::fromLatin1(c.name))
                                     .data(Qt::DecorationRole)
                                     .value<QIcon>();
            if (c.reason) {
                // Same icon object as the tree row, compared by cache key.
                QCOMPARE(icon.cacheKey(), inTree.cacheKey());
                for (const QModelIndex& cell : {name, size}) {
                    QVERIFY2(cell.data(Qt::ToolTipRole)
                                 .toString()
                                 .contains(QString::fromLatin1(c.reason)),
                             c.name);
                }
            } else {
                // An unmarked directory has no name tooltip, and its size tooltip is a single
                // line.
                QVERIFY2(!name.data(Qt::ToolTipRole).isValid(), c.name);
                QVERIFY(!size.data(Qt::ToolTipRole).toString().contains(QLatin1Char('\n')));
            }
        }
    }

    // Walk Again after each change. The third row repeats the removal with largest first, where
    // the tie at 0 matters.
    void walkAgain_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("largestFirst");
        QTest::newRow("a file added") << "add" << false;
        QTest::newRow("a directory removed") << "remove" << false;
        QTest::newRow("a directory removed, largest first") << "remove" << true;
    }

    // Before: a = 3,000 + 10 = 3,010 and the root = 6,594. Adding a/new 5,000 makes a 8,010 and
    // the root 11,594. Removing a/x makes a 0 and the root 6,594 − 3,010 = 3,584, with no children
    // left under a.
    void walkAgain() {
        QFETCH(QString, change);
        QFETCH(bool, largestFirst);
        FixtureTree t;
        MakeSmallTree(t);
        t.File("a/x/deep/f", 10);
        // A separate tree for the CSV, so the walked tree holds only its own files.
        FixtureTree outputs;
        const QString csv = Q(outputs.Path("sizes.csv"));
        QCOMPARE(RunThroughDialog(Q(t.Root()),
                                  [&](frmSelect& d) {
                                      // Queued before the box is checked, so it fills in and
                                      // accepts the save dialog on the event loop's next turn.
                                      QTimer::singleShot(0, d.SaveDialog(), [&d, csv] {
                                          auto* name = d.SaveDialog()->findChild<QLineEdit*>(
                                              QStringLiteral("fileNameEdit"));
                                          name->setText(csv);
                                          QMetaObject::invokeMethod(d.SaveDialog(), "accept");
                                      });
                                      d.cbCSV->setChecked(true);
                                  }),
                 RunOutcome::kCompleted);
        // The CSV as the run wrote it; Walk Again must leave it as it is.
        const std::string csvBefore = tolvane::testing::ReadFile(csv.toStdString());
        // Largest first here is a 3,010, B2 1,536, b10 0, the same as walked, so the order check
        // just below holds either way.
        if (largestFirst) ClickHeader(1);
        QCOMPARE(Names(M(), Root()), (QStringList{"a", "B2", "b10"}));
        const QString b2Text = Plain(ChildNamed(M(), Root(), QStringLiteral("B2")));
        QModelIndex a = ChildNamed(M(), Root(), QStringLiteral("a"));
        w_->tvwDirectories->expand(a);
        // a and its child x are expanded, so the new walk must replace rows that are on screen.
        w_->tvwDirectories->expand(M().index(0, 0, a));

        QString aText, rootText;
        QStringList aChildren;
        if (change == QLatin1String("add")) {
            t.File("a/new", 5000);
            aText = QStringLiteral("a    8,010 ");
            rootText = QStringLiteral("    11,594 ");
            aChildren = QStringList{"x"};
        } else {
            tolvane::testing::RemoveTree(t.Path("a/x"));
            aText = QStringLiteral("a    0 ");
            rootText = QStringLiteral("    3,584 ");
        }
        // Walk Again works on the current directory.
        w_->tvwDirectories->setCurrentIndex(a);
        QAction* walk = w_->Actions()->walkAgain;
        QVERIFY(walk->isEnabled());
        QVERIFY(w_->Actions()->ContextMenu()->actions().contains(walk));
        walk->trigger();
        tolvane::testing::WaitForRun(*w_);

        QCOMPARE(Plain(Root()), Q(t.Root()) + rootText);
        a = ChildNamed(M(), Root(), QStringLiteral("a"));
        QCOMPARE(Plain(a), aText);
        QCOMPARE(Names(M(), a), aChildren);
        // Everything else as the run left it; nothing rewritten.
        QCOMPARE(Plain(ChildNamed(M(), Root(), QStringLiteral("B2"))), b2Text);
        QCOMPARE(tolvane::testing::ReadFile(csv.toStdString()), csvBefore);
        // After removal a and b10 both total 0. Largest first puts B2 ahead, then keeps the tied
        // pair in walk order.
        const QStringList order = change == QLatin1String("remove") && largestFirst
                                      ? QStringList{"B2", "a", "b10"}  // ties: as walked
                                      : QStringList{"a", "B2", "b10"};
        QCOMPARE(Names(M(), Root()), order);
        // Found again by name after the walk, the current item is still a.
        QCOMPARE(w_->tvwDirectories->currentIndex(), a);
        // The progress button is gone and Setup can be used again: the run has fully ended.
        QVERIFY(!w_->cmdCancel->isVisible());
        QVERIFY(w_->cmdSelect->isEnabled());
    }

    // The 100 subdirectories with a child each keep the new walk of a busy long enough for the
    // button to appear and be clicked.
    void walkAgainCancelled() {
        FixtureTree t;
        MakeSmallTree(t);
        for (int i = 0; i < 100; ++i) t.Dir("a/d" + std::to_string(i) + "/e");
        QCOMPARE(
            RunThroughDialog(Q(t.Root()), [](frmSelect& d) { d.cbInterupt->setChecked(true); }),
            RunOutcome::kCompleted);
        // Raw text, isolation marks included, compared after the cancel.
        const QString before = Root().data().toString();
        t.File("a/new", 5000);
        bool progressShown = false;
        QTimer clicker;
        clicker.setInterval(0);
        // Polled on every event turn until the progress button shows, then clicked once. It also
        // checks that Setup is disabled while the walk is running.
        connect(&clicker, &QTimer::timeout, this, [&] {
            if (!w_->cmdCancel->isVisible()) return;
            clicker.stop();
            progressShown = w_->cmdCancel->text().contains(QStringLiteral("Directories Processed"));
            QVERIFY(!w_->cmdSelect->isEnabled());
            QTest::mouseClick(w_->cmdCancel, Qt::LeftButton);
        });
        clicker.start();
        const auto node = M().NodeOf(ChildNamed(M(), Root(), QStringLiteral("a")));
        // WalkAgainAndWait returns kRefused if the walk never started, which would fail this
        // comparison too.
        QCOMPARE(tolvane::testing::WalkAgainAndWait(*w_, node), RunOutcome::kCancelled);
        QVERIFY(progressShown);
        // A cancelled walk changes nothing: a/new's 5,000 bytes are not counted.
        QCOMPARE(Root().data().toString(), before);
        // x plus the 100 d directories remain.
        QCOMPARE(M().rowCount(ChildNamed(M(), Root(), QStringLiteral("a"))), 101);
        QVERIFY(messages_.isEmpty());
    }

    // Walk Again on a directory deleted since the run: it leaves the tree
    // with every total above corrected, the map and the tree stay linked,
    // and a message names it as names are shown. The run's own root stays.
    void walkAgainGone_data() {
        // The path under the root to delete, the root's expected text afterwards, and the
        // subdirectory count expected for node 0.
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("rootText");
        QTest::addColumn<int>("subdirectories");
        // The total is 6,584 plus 100 in the odd directory, which gives 6,684 over five
        // subdirectories (a, a/x, B2, b10 and the odd one). Removing a/x takes away 3,000 and one
        // subdirectory.
        QTest::newRow("a leaf") << "a/x"
                                << "    3,684 " << 4;
        // Removing a takes away 3,000 and two subdirectories, leaving 3 of 5.
        QTest::newRow("a directory with one below") << "a"
                                                    << "    3,684 " << 3;
        // Removing the odd directory takes away its 100: 6,584 with 4 left.
        QTest::newRow("a name that could hide text") << kOddName << "    6,584 " << 4;
        // The root's totals stay at 6,684 and 5.
        QTest::newRow("the run's root") << ""
                                        << "    6,684 " << 5;
    }

    void walkAgainGone() {
        QFETCH(QString, removed);
        QFETCH(QString, rootText);
        QFETCH(int, subdirectories);
        FixtureTree t;
        MakeSmallTree(t);
        t.File(std::string(kOddName) + "/f", 100);
        QCOMPARE(RunThroughDialog(Q(t.Root())), RunOutcome::kCompleted);
        auto& map = *w_->findChild<tolvane::ui::MapView*>(QStringLiteral("mapView"));
        w_->findChild<QAction*>(QStringLiteral("actionMap"))->trigger();
        QTRY_VERIFY(map.PictureCurrent());
        const QString before = Plain(Root());
        QModelIndex gone = Root();
        // Matched against the stored raw name, so the odd name is found even though its shown form
        // differs. Each level is expanded before its rows are read.
        for (const QString& name : removed.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            w_->tvwDirectories->expand(gone);
            for (int r = 0; r < M().rowCount(gone); ++r) {
                const QModelIndex i = M().index(r, 0, gone);
                if (M().Tree().Name(M().NodeOf(i)) == name.toStdString()) gone = i;
            }
        }
        // Only the root case may end still pointing at the root.
        QVERIFY(removed.isEmpty() || gone != Root());
        // The tag is the disk path, raw bytes included.
        const std::string path = M().Tree().Tag(M().NodeOf(gone));
        tolvane::testing::RemoveTree(path);
        w_->tvwDirectories->setCurrentIndex(gone);
        w_->Actions()->walkAgain->trigger();
        QCOMPARE(tolvane::testing::WaitForRun(*w_), RunOutcome::kCompleted);

        QCOMPARE(Plain(Root()), Q(t.Root()) + rootText);
        QCOMPARE(int(w_->Store().Subdirectories(0)), subdirectories);
        QCOMPARE(messages_.size(), 1);
        // The expected message wraps the path in isolation marks. Only the "exe\nx" line feed is
        // replaced with its picture, so the message's own line breaks stay.
        const QString shown = QStringLiteral("\n\u2068") + Q(path) + QStringLiteral("\u2069\n");
        const QString safe = QString(shown)
                                 .replace(QChar(0x202E), QStringLiteral("<U+202E>"))
                                 .replace(QStringLiteral("exe\nx"), QStringLiteral("exe\u240Ax"));
        QVERIFY2(messages_[0].startsWith(QStringLiteral("The directory") + safe +
                                         QStringLiteral("no longer exists.")),
                 qPrintable(messages_[0]));
        // A deleted root is not removed from the tree; the message says the tree still shows it.
        if (removed.isEmpty()) {
            QCOMPARE(Plain(Root()), before);
            QVERIFY(messages_[0].contains(QStringLiteral("still shows it")));
            return;
        }
        QVERIFY(messages_[0].contains(QStringLiteral("taken out of the tree")));
        // No node keeps the deleted path.
        for (tolvane::NodeId n = 0; n < w_->Store().Size(); ++n)
            QVERIFY(w_->Store().Tag(n) != path);
        // The current directory moved to a neighbour the tree still has; the
        // map follows the renumbered nodes: b10 is found where it is drawn.
        QVERIFY(w_->tvwDirectories->currentIndex().isValid());
        w_->tvwDirectories->setCurrentIndex(ChildNamed(M(), Root(), QStringLiteral("b10")));
        // The map's selection resolves to b10's path, so the map and the tree agree on the
        // renumbered nodes.
        QCOMPARE(map.Data()->store->Path(map.Selected()), t.Path("b10"));
    }

    void openAndCopyPath() {
        FixtureTree t;
        // The é is given as its UTF-8 bytes.
        t.File("odd name \xc3\xa9/f", 1);
        QCOMPARE(RunThroughDialog(Q(t.Root())), RunOutcome::kCompleted);
        UrlCatcher catcher;
        // Caught only around the trigger, so nothing else's file URLs come here.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        const QModelIndex dir = M().index(0, 0, Root());
        w_->tvwDirectories->setCurrentIndex(dir);
        w_->Actions()->openInFileManager->trigger();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(catcher.urls.size(), 1);
        QCOMPARE(catcher.urls[0], QUrl::fromLocalFile(Q(t.Path("odd name \xc3\xa9"))));
        // Turned back into bytes, the URL's path equals the directory's raw path.
        QCOMPARE(QFile::encodeName(catcher.urls[0].toLocalFile()).toStdString(),
                 t.Path("odd name \xc3\xa9"));
        w_->Actions()->copyPath->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), Q(t.Path("odd name \xc3\xa9")));
        // The same commands in the menu bar.
        const auto menus = w_->Menus().bar->findChildren<QMenu*>();
        bool inBar = false;
        // Any menu under the bar may hold it.
        for (QMenu* menu : menus) inBar |= menu->actions().contains(w_->Actions()->copyPath);
        QVERIFY(inBar);
    }

    // Without a file manager (here: no xdg-open on an empty PATH, and a
    // platform that opens nothing) a message box says so and names what was
    // tried; only standard error heard of it.
    void openWithoutFileManagerSaysSo() {
        // PATH is emptied only around the trigger and restored before any check, so a failing
        // check cannot leave it empty for later tests.
        FixtureTree t;
        t.File("sub/f", 1);
        QCOMPARE(RunThroughDialog(Q(t.Root())), RunOutcome::kCompleted);
        w_->tvwDirectories->setCurrentIndex(M().index(0, 0, Root()));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", "");
        w_->Actions()->openInFileManager->trigger();
        qputenv("PATH", path);
        QCOMPARE(messages_.size(), 1);
        QVERIFY2(messages_[0].contains(Q(t.Path("sub"))), qPrintable(messages_[0]));
        QVERIFY2(messages_[0].contains(QStringLiteral("Tried: xdg-open")),
                 qPrintable(messages_[0]));
    }

    // In a small window the numbers' columns give up width until the names
    // have a third of the tree: Size keeps its width, the columns keep their
    // order, and the window made large again gives each its width back, also
    // after a comparison has widened Share for its changes and ended.
    void namesShowInASmallWindow() {
        // Bytes are chosen as the unit.
        FixtureTree t;
        MakeSmallTree(t);
        QCOMPARE(RunThroughDialog(Q(t.Root()), [](frmSelect& d) { d.obUOM[2]->setChecked(true); }),
                 RunOutcome::kCompleted);
        QHeaderView& header = *w_->tvwDirectories->header();
        QWidget& viewport = *w_->tvwDirectories->viewport();
        // The current width of every column, in model order.
        auto widths = [&] {
            QList<int> out;
            for (int c = 0; c < tolvane::ui::kTreeColumnCount; ++c) out << header.sectionSize(c);
            return out;
        };
        // The Directory column's part in sight: all of it, or at least a
        // quarter (a fifth, with every column shown) of the tree when the
        // names are long.
        auto nameInSight = [&](int part = 4) {
            const QRect column(header.sectionViewportPosition(tolvane::ui::kNameColumn), 0,
                               header.sectionSize(tolvane::ui::kNameColumn), viewport.height());
            const int shown = column.intersected(viewport.rect()).width();
            return shown > 0 && shown >= std::min(column.width(), viewport.width() / part);
        };
        w_->resize(1600, 1000);
        QTRY_COMPARE(w_->width(), 1600);
        // Widths at the large size; the later comparisons use these.
        const QList<int> large = widths();
        QVERIFY(nameInSight());

        w_->resize(800, 600);
        QTRY_COMPARE(w_->width(), 800);
        QVERIFY(nameInSight());
        QCOMPARE(header.sectionSize(tolvane::ui::kSizeColumn), large[tolvane::ui::kSizeColumn]);
        // Directory sits at the last visual position.
        QCOMPARE(header.visualIndex(tolvane::ui::kNameColumn), tolvane::ui::kTreeColumnCount - 1);
        // Selecting a directory the names show keeps the numbers in sight:
        // the view does not scroll them away.
        w_->tvwDirectories->setCurrentIndex(Root());
        w_->tvwDirectories->scrollTo(Root());
        // No horizontal scroll after selecting and scrolling to the root.
        QCOMPARE(w_->tvwDirectories->horizontalScrollBar()->value(), 0);
        QVERIFY(nameInSight());
        // Each number still fits its header's title.
        for (int c :
             {tolvane::ui::kShareColumn, tolvane::ui::kFilesColumn, tolvane::ui::kModifiedColumn}) {
            // Each column is wider than its title's text.
            const QString title = M().headerData(c, Qt::Horizontal).toString();
            QVERIFY2(header.sectionSize(c) > header.fontMetrics().horizontalAdvance(title),
                     qPrintable(title));
        }
        const std::string data = t.Root() + "-then.csv";
        {
            // Binary mode keeps the CRLF line end. A single row holds the root's path and 1,000.
            std::ofstream out(data, std::ios::binary);
            out << "\"" << t.Root() << "\",1000\r\n";
        }
        w_->Comparison()->Load(data);
        QTRY_VERIFY(!w_->Comparison()->Loading());
        // If the comparison did not start, the messages explain why.
        QVERIFY2(w_->Comparison()->Comparing(), qPrintable(messages_.join('\n')));
        QTRY_VERIFY(nameInSight());
        w_->Comparison()->Stop();
        std::remove(data.c_str());
        // A column shown takes its width from the others first.
        auto* subdirs = w_->findChild<QAction*>(QStringLiteral("actionColumnSubdirs"));
        // Showing Subdirectories adds a column, so the looser fifth is the bar to pass.
        subdirs->setChecked(true);
        QTRY_VERIFY(nameInSight(5));
        subdirs->setChecked(false);

        w_->resize(1600, 1000);
        QTRY_COMPARE(w_->width(), 1600);
        // Every column but Directory returns to its large width exactly.
        QCOMPARE(widths().mid(1), large.mid(1));
    }

    // At 800x600 no number is cut: a count's column is as wide as its widest
    // value (Files showed "1…4" for 173,914), a time drops its time, then
    // shows its month as a number, never cut in the middle. A name of spaces
    // shows its extent.
    void numbersWholeInASmallWindow() {
        // 12,000 empty files plus the one in "   " give 12,001 files for the root.
        FixtureTree t;
        for (int i = 0; i < 12000; ++i) t.File("many/f" + std::to_string(i), 0);
        t.File("   /f", 1);
        QCOMPARE(RunThroughDialog(Q(t.Root())), RunOutcome::kCompleted);
        w_->resize(800, 600);
        QTRY_COMPARE(w_->width(), 800);
        QTreeView& tree = *w_->tvwDirectories;
        QHeaderView& header = *tree.header();
        const QFontMetrics metrics = tree.fontMetrics();
        // The focus frame's margin plus one on each side, as a cell's text is inset.
        const int margins = 2 * (tree.style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
        const QString files = Plain(Root().siblingAtColumn(tolvane::ui::kFilesColumn));
        QCOMPARE(files, QStringLiteral("12,001"));
        QTRY_VERIFY2(header.sectionSize(tolvane::ui::kFilesColumn) >=
                         metrics.horizontalAdvance(files) + margins,
                     qPrintable(QString::number(header.sectionSize(tolvane::ui::kFilesColumn))));
        // The time: some form of it fits, the date and time no longer.
        const QVariant time =
            Root().siblingAtColumn(tolvane::ui::kModifiedColumn).data(tolvane::ui::kTimeRole);
        QVERIFY(time.isValid());
        // TimeForms gives the forms of the time from widest to narrowest as the test uses them.
        // The last form must fit, and the first is the model's own text.
        const QStringList forms = tolvane::ui::TimeForms(time.toLongLong());
        const int modified = header.sectionSize(tolvane::ui::kModifiedColumn);
        QVERIFY2(modified >= metrics.horizontalAdvance(forms.last()) + margins,
                 qPrintable(QString::number(modified)));
        QVERIFY(modified >= tolvane::ui::NarrowestTimeWidth(metrics));
        QCOMPARE(forms.first(),
                 Root().siblingAtColumn(tolvane::ui::kModifiedColumn).data().toString());
        // Wide again: the date and time whole.
        w_->resize(1600, 1000);
        QTRY_VERIFY(header.sectionSize(tolvane::ui::kModifiedColumn) >=
                    metrics.horizontalAdvance(forms.first()) + margins);
        const QStringList names = Column(M(), Root(), tolvane::ui::kNameColumn);
        // The name of three spaces shows each space as U+2423, then the space before the value.
        QVERIFY2(std::any_of(names.begin(), names.end(),
                             [](const QString& n) { return n.startsWith(u"\u2423\u2423\u2423 "); }),
                 qPrintable(names.join(QLatin1Char('|'))));
    }

    // Forty nested levels of a long name, expanded by the dialog's option, make the tree wider
    // than its view.
    void horizontalScrolling() {
        FixtureTree t;
        t.Chain("c", 40, "a-rather-long-directory-name");
        QCOMPARE(
            RunThroughDialog(Q(t.Root()), [](frmSelect& d) { d.cbExpanded->setChecked(true); }),
            RunOutcome::kCompleted);
        QTRY_VERIFY(w_->tvwDirectories->horizontalScrollBar()->maximum() > 0);
        // The deepest row's text fits its column: nothing is cut.
        QModelIndex deepest = Root();
        while (M().rowCount(deepest) > 0) deepest = M().index(0, 0, deepest);
        const QRect rect = w_->tvwDirectories->visualRect(deepest);
        const int needed =
            w_->tvwDirectories->fontMetrics().horizontalAdvance(deepest.data().toString());
        // The deepest row's cell is at least as wide as its text.
        QVERIFY2(rect.width() >= needed, qPrintable(QString::number(rect.width())));
    }
};

QTEST_MAIN(TreeWindowTest)
#include "tree_window_tests.moc"
