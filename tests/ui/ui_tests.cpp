// The window and the dialog, driven as a user would: clicks, keys, the modal
// dialog and the save box answered from timers, message boxes recorded.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "base/run_error.h"
#include "outputs/report_printer.h"
#include "scan/drive_of.h"
#include "scan/read_ahead_source.h"
#include "tests/fixture_tree.h"
#include "tests/ui/run_wait.h"
#include "tests/ui/tree_rows.h"
#include "ui/base/message_box.h"
#include "ui/base/twips.h"
#include "ui/dialogs/directory_list_model.h"
#include "ui/dialogs/frm_select.h"
#include "ui/map/map_pane.h"
#include "ui/map/map_view.h"
#include "ui/tree/tree_model.h"
#include "ui/views/file_views.h"
#include "ui/views/find_tab.h"
#include "ui/views/listing_reader.h"
#include "ui/window/frm_walk.h"
#include "ui/window/main_menu.h"

using tolvane::RunOutcome;
using tolvane::testing::ChildNamed;
using tolvane::testing::Column;
using tolvane::testing::FixtureTree;
using tolvane::testing::MakeSmallTree;
using tolvane::testing::Plain;
using tolvane::testing::Q;
using tolvane::testing::Unisolated;
using tolvane::ui::DirectoryTreeModel;
using tolvane::ui::frmSelect;
using tolvane::ui::frmWalk;

Q_DECLARE_METATYPE(std::vector<std::string>)

namespace {

struct Message {
    QString text;
    QString title;
};

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<frmWalk> w_;
    // Checks the tree model against Qt's contract through every test,
    // whatever the run does (completed, interrupted, cancelled, failed).
    std::unique_ptr<QAbstractItemModelTester> tester_;
    std::vector<Message> messages_;
    int ended_ = 0;
    std::vector<std::string> drives_{"/"};

    // Answers the options dialog from inside its modal loop: the timer is
    // set before the click that opens it.
    void AnswerDialog(std::function<void(frmSelect&)> configure, bool ok = true) {
        QTimer::singleShot(0, w_.get(), [this, configure, ok] {
            frmSelect& d = w_->Select();
            QVERIFY(d.isVisible());
            if (configure) configure(d);
            QTest::mouseClick(ok ? d.cmdOK : d.cmdCancel, Qt::LeftButton);
        });
    }

    RunOutcome RunThroughDialog(const std::string& root,
                                std::function<void(frmSelect&)> configure = {}) {
        AnswerDialog([root, configure](frmSelect& d) {
            d.SetDirectoryPath(root);
            if (configure) configure(d);
        });
        QTest::mouseClick(w_->cmdSelect, Qt::LeftButton);
        return tolvane::testing::WaitForRun(*w_);
    }

    static void AnswerSaveBox(frmSelect& d, const QString& file) {
        QTimer::singleShot(0, d.SaveDialog(), [&d, file] {
            if (file.isEmpty()) {
                QMetaObject::invokeMethod(d.SaveDialog(), "reject");
            } else {
                // Typed, as selectFile() leaves a focused name box alone.
                auto* name = d.SaveDialog()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                QVERIFY(name != nullptr);
                name->setText(file);
                QMetaObject::invokeMethod(d.SaveDialog(), "accept");
            }
        });
    }

    static void NoSummary(frmSelect& d) { d.cbSummary->setChecked(false); }

  private slots:
    void init() {
        messages_.clear();
        ended_ = 0;
        drives_ = {"/"};
        tolvane::ui::SetMessageHandler([this](QWidget*, const QString& text, const QString& title) {
            messages_.push_back({text, title});
        });
        w_ = std::make_unique<frmWalk>();
        w_->SetDriveLister([this] { return drives_; });
        w_->SetEndProgram([this] { ++ended_; });
        w_->SetEventTurnInterval(std::chrono::milliseconds(0));
        tester_ = std::make_unique<QAbstractItemModelTester>(
            w_->Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        w_->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    }

    void cleanup() {
        tester_.reset();
        w_.reset();
        tolvane::ui::SetMessageHandler({});
    }

    void startUp() {
        QCOMPARE(w_->objectName(), QStringLiteral("frmWalk"));
        QCOMPARE(w_->windowTitle(), QStringLiteral("Tolvane - Ostrevel"));
        QCOMPARE(Unisolated(w_->lblPath->text()), QDir::currentPath());
        QCOMPARE(w_->cmdSelect->text(), QStringLiteral("Setup and Start"));
        QVERIFY(w_->cmdSelect->isDefault());
        QCOMPARE(w_->cmdCancel->text(), QStringLiteral("Click Here to Cancel Execution"));
        QVERIFY(!w_->cmdCancel->isVisible());
        QVERIFY(w_->tbFiles->isReadOnly());
        QCOMPARE(w_->tbFiles->font().pointSizeF(), 8.25);
        QVERIFY(QFontInfo(w_->tbFiles->font()).fixedPitch());

        const QString intro = QStringLiteral(
            "        Tolvane Ver 1.0\nOstrevel\n\n"
            "This tool will show you where your disk space has been used.  Tolvane will show how "
            "much disk space is being used by each directory including (rolling up) all of the "
            "directories below it. This makes it easy to find out what directory structure "
            "consumes most of your space. \n\n"
            "Click the 'Setup and Start' button to the left, identify the drive or directory to "
            "evaluate, and click 'OK, Start!'\n\n"
            "Tolvane displays the directory information in a simple tree structure (like Windows "
            "Explorer). Clicking on a directory name will show a list of all files in that "
            "directory in largest to smallest order.\n\n"
            "Tolvane can produce a comma seperated value file of the directories and space used. "
            "You can load the CSV file in your spreadsheet program where it can be sorted, saved "
            "and compared against other runs.\n\n");
        const QString shown = w_->tbFiles->toPlainText();
        QVERIFY2(shown.startsWith(intro), qPrintable(shown));
        // The closing paragraph is ours; it ends without a line break.
        QVERIFY(shown.contains(QStringLiteral("home page")));
        QVERIFY(shown.contains(QStringLiteral("issue tracker")));
        QVERIFY(!shown.endsWith(QLatin1Char('\n')));
        QVERIFY(!shown.contains(QLatin1Char('@')));
    }

    void fullRun_data() {
        QTest::addColumn<bool>("sorted");
        QTest::addColumn<bool>("expand");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QStringList>("children");
        QTest::addColumn<QString>("rootValue");
        // Sorted: case-insensitive, digits by value. Unsorted: as found,
        // which is the names' byte order.
        QTest::newRow("sorted, bytes")
            << true << false << 2 << QStringList{"a    3,000 ", "B2    1,536 ", "b10    0 "}
            << "    6,584 ";
        QTest::newRow("sorted, expanded, KB")
            << true << true << 1 << QStringList{"a    3 KB", "B2    2 KB", "b10    0 KB"}
            << "    6 KB";
        QTest::newRow("unsorted, MB")
            << false << false << 0 << QStringList{"B2    0 MB", "a    0 MB", "b10    0 MB"}
            << "    0 MB";
    }

    void fullRun() {
        QFETCH(bool, sorted);
        QFETCH(bool, expand);
        QFETCH(int, unit);
        QFETCH(QStringList, children);
        QFETCH(QString, rootValue);
        FixtureTree t;
        MakeSmallTree(t);
        const RunOutcome outcome = RunThroughDialog(t.Root(), [&](frmSelect& d) {
            d.cbSorted->setChecked(sorted);
            d.cbExpanded->setChecked(expand);
            d.obUOM[unit]->setChecked(true);
            NoSummary(d);
        });
        QCOMPARE(outcome, RunOutcome::kCompleted);
        QCOMPARE(Unisolated(w_->lblPath->text()), Q(t.Root()));
        QCOMPARE(w_->tbFiles->toPlainText(), QString::fromLatin1(tolvane::ui::kHintText));
        QVERIFY(w_->cmdSelect->isEnabled());
        QVERIFY(!w_->cmdCancel->isVisible());

        const DirectoryTreeModel& m = *w_->Model();
        QCOMPARE(m.rowCount(), 1);
        const QModelIndex root = m.index(0, 0);
        QCOMPARE(Plain(root), Q(t.Root()) + rootValue);
        QCOMPARE(root.data(DirectoryTreeModel::kTagRole).toString(), Q(t.Root()));
        QCOMPARE(Column(m, root, 0), children);
        QVERIFY(w_->tvwDirectories->isExpanded(root));
        // The view was told: its rows follow the model's.
        QCOMPARE(Plain(w_->tvwDirectories->indexBelow(root)), children.first());

        // Keys follow the order directories were found: byte order, depth first.
        const struct {
            const char* name;
            const char* key;
            const char* rel;
        } nodes[] = {{"B2", "X 2", "B2"}, {"a", "X 3", "a"}, {"b10", "X 5", "b10"}};
        for (const auto& n : nodes) {
            const QModelIndex i = ChildNamed(m, root, QString::fromLatin1(n.name));
            QVERIFY2(i.isValid(), n.name);
            QCOMPARE(i.data(DirectoryTreeModel::kKeyRole).toString(), QString::fromLatin1(n.key));
            QCOMPARE(i.data(DirectoryTreeModel::kTagRole).toString(), Q(t.Path(n.rel)));
            QCOMPARE(i.data(DirectoryTreeModel::kSortedRole).toBool(), sorted);
            QCOMPARE(i.data(DirectoryTreeModel::kExpandedRole).toBool(), expand);
        }
        const QModelIndex a = ChildNamed(m, root, QStringLiteral("a"));
        const QModelIndex x = m.index(0, 0, a);
        QCOMPARE(x.data(DirectoryTreeModel::kKeyRole).toString(), QStringLiteral("X 4"));
        QCOMPARE(x.data(DirectoryTreeModel::kTagRole).toString(), Q(t.Path("a/x")));
        QCOMPARE(m.parent(x), a);
        QCOMPARE(w_->tvwDirectories->isExpanded(a), expand);
        QCOMPARE(w_->tvwDirectories->visualRect(x).isValid(), expand);
    }

    void listingOnClick_data() {
        QTest::addColumn<bool>("sortFiles");
        QTest::addColumn<QString>("rows");
        QTest::newRow("sorted: largest first")
            << true << "        3,000 big\n          100 small\n";
        // Unsorted rows come out in the reverse of the order read.
        QTest::newRow("unsorted") << false << "          100 small\n        3,000 big\n";
    }

    void listingOnClick() {
        QFETCH(bool, sortFiles);
        QFETCH(QString, rows);
        FixtureTree t;
        t.File("d/big", 3000);
        t.File("d/small", 100);
        QCOMPARE(RunThroughDialog(t.Root(),
                                  [&](frmSelect& d) {
                                      NoSummary(d);
                                      d.cbSortFiles->setChecked(sortFiles);
                                  }),
                 RunOutcome::kCompleted);
        const QModelIndex root = w_->Model()->index(0, 0);
        const QModelIndex d = ChildNamed(*w_->Model(), root, QStringLiteral("d"));
        // The names come after the Size and Share columns: bring d's into sight.
        w_->tvwDirectories->scrollTo(d);
        QTest::mouseClick(w_->tvwDirectories->viewport(), Qt::LeftButton, {},
                          w_->tvwDirectories->visualRect(d).center());
        // Read on a thread of its own: the text arrives a moment later.
        QTRY_COMPARE(Unisolated(w_->tbFiles->toPlainText()),
                     "Contents of\n" + Q(t.Path("d")) + "\n\n" + rows +
                         "\n        3,100 Total Bytes\n            2 Files");
    }

    void cancelInterruptibleRun() {
        FixtureTree t;
        // Enough directories that the walk outlasts the first few slices on
        // a busy machine, where the first one may end before any directory
        // is finished and the button keeps its first caption a moment longer.
        for (int i = 0; i < 2000; ++i) t.Dir("d" + std::to_string(i) + "/e");
        bool disabledDuringRun = false;
        bool refusedSecondStart = false;
        QString caption;
        QTimer clicker;
        clicker.setInterval(0);
        connect(&clicker, &QTimer::timeout, this, [&] {
            if (!w_->cmdCancel->isVisible() || !w_->cmdCancel->text().contains(u"Processed"))
                return;
            clicker.stop();
            disabledDuringRun = !w_->cmdSelect->isEnabled();
            // A second start while the run goes does nothing.
            w_->cmdSelect_Click();
            refusedSecondStart = w_->Running() && !w_->Select().isVisible();
            caption = w_->cmdCancel->text();
            QTest::mouseClick(w_->cmdCancel, Qt::LeftButton);
        });
        clicker.start();
        const RunOutcome outcome = RunThroughDialog(t.Root(), [](frmSelect& d) {
            d.cbInterupt->setChecked(true);
            d.cbSummary->setChecked(true);
        });
        QCOMPARE(outcome, RunOutcome::kCancelled);
        QVERIFY(disabledDuringRun);
        QVERIFY(refusedSecondStart);
        QVERIFY2(QRegularExpression(QStringLiteral("^Click this box to Cancel execution\n\n[0-9,]+ "
                                                   "Directories Processed\\.\\.\\.$"))
                     .match(caption)
                     .hasMatch(),
                 qPrintable(caption));
        QVERIFY(w_->Store().Empty());
        QCOMPARE(w_->Model()->rowCount(), 0);
        // The program is idle again: no waiting text.
        QCOMPARE(w_->tbFiles->toPlainText(), QString::fromLatin1(tolvane::ui::kHintText));
        QVERIFY(messages_.empty());
        QVERIFY(!w_->cmdCancel->isVisible());
        QVERIFY(w_->cmdSelect->isEnabled());
        QVERIFY(w_->CancelFlag());
    }

    void viewFollowsRun_data() {
        QTest::addColumn<bool>("sorted");
        QTest::addColumn<bool>("largestFirst");
        QTest::newRow("sorted") << true << false;
        QTest::newRow("unsorted") << false << false;
        QTest::newRow("sorted, largest first") << true << true;
    }

    void viewFollowsRun() {
        // A user who opens the root while an interruptible run goes sees the
        // directories arrive, each where it will stay, as the run publishes
        // them.
        QFETCH(bool, sorted);
        QFETCH(bool, largestFirst);
        FixtureTree t;
        // Found in byte order (d0, d1, d10, d100, ...), sorted in natural
        // order (d0, d1, d2, ...); sizes that put neither order first.
        for (int i = 0; i < 120; ++i) {
            const std::string d = "d" + std::to_string(i);
            t.Dir(d + "/e");
            t.File(d + "/f", static_cast<std::size_t>((i * 37) % 101));
        }
        if (largestFirst) {
            w_->findChild<QAction*>(QStringLiteral("actionOrderLargest"))->trigger();
        }
        // Rows that appear are announced as insertions, every directory once,
        // at the row it keeps: no layout change ever reorders them. A row
        // still being read goes last and moves to its place when it finishes,
        // which is last already in the order found.
        int insertedRows = 0, layoutChanges = 0, moves = 0;
        connect(w_->Model(), &QAbstractItemModel::rowsInserted, this,
                [&](const QModelIndex&, int first, int last) { insertedRows += last - first + 1; });
        connect(w_->Model(), &QAbstractItemModel::layoutChanged, this, [&] { ++layoutChanges; });
        connect(w_->Model(), &QAbstractItemModel::rowsMoved, this, [&] { ++moves; });
        int turns = 0;
        QStringList viewRows, modelRows;
        // The root's rows at every turn: the finished ones, in their order
        // then, and whether any row still being read came before one.
        std::vector<QStringList> finishedSeen;
        bool readingBeforeFinished = false;
        const auto finished = [&](const QModelIndex& i) {
            return w_->Model()->Tree().IsFinished(w_->Model()->NodeOf(i));
        };
        QTimer watcher;
        watcher.setInterval(0);
        connect(&watcher, &QTimer::timeout, this, [&] {
            if (!w_->cmdCancel->isVisible()) return;
            const QModelIndex root = w_->Model()->index(0, 0);
            if (++turns == 1) {
                w_->tvwDirectories->expand(root);
                return;
            }
            QStringList done;
            bool reading = false;
            for (int r = 0; r < w_->Model()->rowCount(root); ++r) {
                const QModelIndex i = w_->Model()->index(r, 0, root);
                if (!finished(i)) {
                    reading = true;
                    continue;
                }
                readingBeforeFinished = readingBeforeFinished || reading;
                done << tolvane::testing::NameOf(i);
            }
            finishedSeen.push_back(done);
            // The root is read by a reader, so the first rows may come
            // after any number of turns: the view is compared once rows are
            // there, at turn 60 or the first turn after.
            if (turns < 60 || !modelRows.isEmpty() || w_->Model()->rowCount(root) < 2) return;
            for (QModelIndex i = w_->tvwDirectories->indexBelow(root); i.isValid();
                 i = w_->tvwDirectories->indexBelow(i)) {
                viewRows << Plain(i);
            }
            modelRows = Column(*w_->Model(), root, 0);
        });
        watcher.start();
        QCOMPARE(RunThroughDialog(t.Root(),
                                  [&](frmSelect& d) {
                                      NoSummary(d);
                                      d.cbInterupt->setChecked(true);
                                      d.cbSorted->setChecked(sorted);
                                  }),
                 RunOutcome::kCompleted);
        watcher.stop();
        QVERIFY(modelRows.size() > 1);
        QCOMPARE(viewRows, modelRows);
        QCOMPARE(insertedRows, 241);
        QCOMPARE(layoutChanges, 0);
        if (!sorted && !largestFirst) QCOMPARE(moves, 0);
        QVERIFY(!readingBeforeFinished);
        // What was seen finished at any turn is the final order's, in part.
        const QStringList ended = tolvane::testing::Names(*w_->Model(), w_->Model()->index(0, 0));
        QCOMPARE(ended.size(), 120);
        QVERIFY(finishedSeen.size() > 10);
        QVERIFY(finishedSeen.back().size() > 1);
        for (const QStringList& seen : finishedSeen) {
            qsizetype at = 0;
            for (const QString& name : seen) {
                at = ended.indexOf(name, at);
                QVERIFY2(at >= 0, qPrintable(seen.join(u' ')));
            }
        }
        if (!largestFirst) {
            QCOMPARE(ended.first(), QStringLiteral("d0"));
            QCOMPARE(ended.at(2), sorted ? QStringLiteral("d2") : QStringLiteral("d10"));
        }
    }

    void summaryMessage_data() {
        QTest::addColumn<bool>("summary");
        QTest::addColumn<bool>("interruptible");
        QTest::newRow("summary") << true << false;
        QTest::newRow("summary, interruptible") << true << true;
        QTest::newRow("no summary") << false << false;
    }

    void summaryMessage() {
        QFETCH(bool, summary);
        QFETCH(bool, interruptible);
        FixtureTree t;
        MakeSmallTree(t);
        QCOMPARE(RunThroughDialog(t.Root(),
                                  [&](frmSelect& d) {
                                      d.cbSummary->setChecked(summary);
                                      d.cbInterupt->setChecked(interruptible);
                                  }),
                 RunOutcome::kCompleted);
        if (!summary) {
            QVERIFY(messages_.empty());
            return;
        }
        QCOMPARE(messages_.size(), std::size_t(1));
        QCOMPARE(messages_[0].title, QStringLiteral("Tolvane Results"));
        // Four directories below the root; three files; the time with at
        // most two decimals and its separator always written.
        QVERIFY2(
            QRegularExpression(QStringLiteral("^Total number of Directories: 4\nTotal number of "
                                              "files: 3\nExecution Time: [0-9]+\\.[0-9]{0,2} "
                                              "seconds\\.$"))
                .match(messages_[0].text)
                .hasMatch(),
            qPrintable(messages_[0].text));
    }

    void saveBoxRules() {
        FixtureTree t;
        MakeSmallTree(t);
        frmSelect& d = w_->Select();
        QCOMPARE(d.SaveDialog()->windowTitle(), QStringLiteral("Save Data File As"));
        QCOMPARE(d.SaveDialog()->nameFilters(), QStringList{QStringLiteral("*.csv")});
        QCOMPARE(d.lblCSVName->text(), QStringLiteral("No Data File being created"));

        // Cancelled with no name: the box is cleared and the label emptied.
        AnswerSaveBox(d, {});
        d.cbCSV->click();
        QVERIFY(!d.cbCSV->isChecked());
        QCOMPARE(d.lblCSVName->text(), QString());

        const QString csv = Q(t.Path("out/sizes.csv"));
        t.Dir("out");
        AnswerSaveBox(d, csv);
        d.cbCSV->click();
        QVERIFY(d.cbCSV->isChecked());
        QCOMPARE(d.lblCSVName->text(), csv);

        // Cleared by hand: the name stays shown, and no file is written.
        d.cbCSV->click();
        QVERIFY(!d.cbCSV->isChecked());
        QCOMPARE(d.lblCSVName->text(), csv);
        QCOMPARE(RunThroughDialog(t.Root(), NoSummary), RunOutcome::kCompleted);
        QVERIFY(!QFileInfo::exists(csv));

        // Cancelled after a name was chosen: the save box keeps that name.
        AnswerSaveBox(d, {});
        d.cbCSV->click();
        QVERIFY(d.cbCSV->isChecked());
        QCOMPARE(d.lblCSVName->text(), csv);

        QCOMPARE(RunThroughDialog(t.Root(), NoSummary), RunOutcome::kCompleted);
        const std::string data = tolvane::testing::ReadFile(csv.toStdString());
        QVERIFY2(Q(data).endsWith("\"" + Q(t.Root()) + "\",6584\r\n"), data.c_str());
    }

    void dialogChoicesCarryOver() {
        FixtureTree t;
        MakeSmallTree(t);
        frmSelect& d = w_->Select();
        QCOMPARE(d.windowTitle(), QStringLiteral("Tolvane Selection and Options"));
        QVERIFY(!(d.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(d.cmdOK->isDefault());
        QCOMPARE(Q(d.DirectoryPath()), QDir::currentPath());
        const struct {
            QCheckBox* box;
            const char* caption;
            bool checked;
        } boxes[] = {{d.cbSorted, "Sorted Directory Tree", true},
                     {d.cbExpanded, "Show All Levels Expanded *", false},
                     {d.cbSortFiles, "Sort File List", true},
                     {d.cbSummary, "Display Summary Info upon completion", true},
                     {d.cbInterupt, "Allow Interuption *", false},
                     {d.cbReport, "Print Report", false},
                     {d.cbCSV, "Create Data File (.csv)", false}};
        for (const auto& b : boxes) {
            QCOMPARE(b.box->text(), QString::fromLatin1(b.caption));
            QCOMPARE(b.box->isChecked(), b.checked);
        }
        QCOMPARE(d.fraUnits->title(), QStringLiteral("Express Directory Totals as"));
        QCOMPARE(d.lblSlowNote->text(), QStringLiteral("* Doubles run time"));
        QVERIFY(d.obUOM[2]->isChecked());
        QCOMPARE(d.cmdOK->text(), QStringLiteral("OK, Start!"));
        QCOMPARE(d.cmdCancel->text(), QStringLiteral("Cancel"));

        QCOMPARE(RunThroughDialog(t.Root(),
                                  [](frmSelect& s) {
                                      s.obUOM[1]->setChecked(true);
                                      s.cbSummary->setChecked(false);
                                      s.cbSorted->setChecked(false);
                                  }),
                 RunOutcome::kCompleted);
        // The same dialog, only hidden, keeps every choice for the next run.
        AnswerDialog([&](frmSelect& s) {
            // Only its buttons, Enter and Esc close it.
            s.close();
            QVERIFY(s.isVisible());
            QCOMPARE(&s, &d);
            QCOMPARE(s.DirectoryPath(), t.Root());
            QVERIFY(s.obUOM[1]->isChecked());
            QVERIFY(!s.cbSorted->isChecked());
        });
        QTest::mouseClick(w_->cmdSelect, Qt::LeftButton);
        tolvane::testing::WaitForRun(*w_);
        QVERIFY(w_->Model()->index(0, 0).data().toString().endsWith(QStringLiteral(" KB")));
    }

    void driveChange() {
        FixtureTree t;
        MakeSmallTree(t);
        drives_ = {"/", t.Root(), t.Path("no-such-drive")};
        frmSelect& d = w_->Select();
        QCOMPARE(d.drvDrives->count(), 3);

        d.drvDrives->setCurrentIndex(1);
        QCOMPARE(d.DirectoryPath(), t.Root());
        QVERIFY(messages_.empty());

        // A drive that cannot be read: the dialog says so and stays where it was.
        d.drvDrives->setCurrentIndex(2);
        QCOMPARE(messages_.size(), std::size_t(1));
        QVERIFY(messages_[0].text.contains(QStringLiteral("cannot be read")));
        QCOMPARE(messages_[0].title, QStringLiteral("Tolvane"));
        QCOMPARE(d.DirectoryPath(), t.Root());
        QCOMPARE(d.drvDrives->currentIndex(), 1);
        messages_.clear();
        AnswerDialog(NoSummary);
        QTest::mouseClick(w_->cmdSelect, Qt::LeftButton);
        tolvane::testing::WaitForRun(*w_);
        QCOMPARE(w_->LastOutcome(), RunOutcome::kCompleted);
        QCOMPARE(Unisolated(w_->lblPath->text()), Q(t.Root()));
    }

    void escAndEnter() {
        const QString before = w_->tbFiles->toPlainText();
        // Enter presses "Setup and Start" wherever the focus is; cancelling
        // the dialog leaves the window as it was.
        for (QWidget* target :
             {static_cast<QWidget*>(w_->tvwDirectories), static_cast<QWidget*>(w_->tbFiles)}) {
            bool shown = false;
            AnswerDialog([&](frmSelect&) { shown = true; }, false);
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Return);
            QVERIFY(shown);
            QCOMPARE(w_->tbFiles->toPlainText(), before);
            QCOMPARE(Unisolated(w_->lblPath->text()), QDir::currentPath());
        }
        QCOMPARE(ended_, 0);
        QTest::keyClick(w_->tvwDirectories, Qt::Key_Escape);
        QCOMPARE(ended_, 1);
        // Esc in the dialog is its Cancel, not the end of the program.
        QTimer::singleShot(0, w_.get(), [this] { QTest::keyClick(&w_->Select(), Qt::Key_Escape); });
        QTest::mouseClick(w_->cmdSelect, Qt::LeftButton);
        QVERIFY(!w_->Select().isVisible());
        QCOMPARE(ended_, 1);
        // Esc in the Find field first clears what it holds; only in an empty
        // field does it end the program.
        QLineEdit* find = w_->Views()->Find()->Text();
        find->setText(QStringLiteral("lib"));
        QTest::keyClick(find, Qt::Key_Escape);
        QCOMPARE(find->text(), QString());
        QCOMPARE(ended_, 1);
        QTest::keyClick(find, Qt::Key_Escape);
        QCOMPARE(ended_, 2);
    }

    void escDuringRun() {
        FixtureTree t;
        for (int i = 0; i < 200; ++i) t.File("d" + std::to_string(i) + "/f", 10);
        const QString csv = Q(t.Path("sizes.csv"));
        std::string atEnd;
        w_->SetEndProgram([&] {
            ++ended_;
            atEnd = tolvane::testing::ReadFile(csv.toStdString());
            // The real end never returns; here the run is let go instead.
            w_->cmdCancel_Click();
        });
        int turns = 0;
        QTimer esc;
        esc.setInterval(0);
        connect(&esc, &QTimer::timeout, this, [&] {
            if (!w_->cmdCancel->isVisible() || ++turns < 50) return;
            // Rows show finished directories, each already a record: wait
            // for ten, however long the root's reader takes.
            if (w_->Model()->rowCount(w_->Model()->index(0, 0)) < 10) return;
            esc.stop();
            QTest::keyClick(w_->tbFiles, Qt::Key_Escape);
        });
        esc.start();
        RunThroughDialog(t.Root(), [&](frmSelect& d) {
            d.cbInterupt->setChecked(true);
            AnswerSaveBox(d, csv);
            d.cbCSV->setChecked(true);
        });
        QCOMPARE(ended_, 1);
        // Every record written before Esc reached the file, whole.
        QVERIFY(!atEnd.empty());
        QVERIFY(Q(atEnd).endsWith(QStringLiteral("\r\n")));
        QVERIFY(Q(atEnd).count(QStringLiteral("\r\n")) >= 10);
    }

    void endDuringRun_data() {
        QTest::addColumn<bool>("interruptible");
        QTest::addColumn<bool>("close");
        QTest::newRow("default run, window closed") << false << true;
        QTest::newRow("default run, Esc") << false << false;
        QTest::newRow("interruptible run, window closed") << true << true;
    }

    // The run goes while the window answers: rows show before it ends, and a
    // run without interruption takes no click. Closing the window or Esc ends
    // the run at its next slice, the data file keeping every whole record,
    // and only then the program: nothing is left to end from inside the run.
    void endDuringRun() {
        QFETCH(bool, interruptible);
        QFETCH(bool, close);
        FixtureTree t;
        for (int i = 0; i < 300; ++i) t.File("d" + std::to_string(i) + "/f", 10);
        FixtureTree outputs;
        const QString csv = Q(outputs.Path("sizes.csv"));
        std::string atEnd;
        bool runningAtEnd = true;
        w_->SetEndProgram([&] {
            ++ended_;
            runningAtEnd = w_->Running();
            atEnd = tolvane::testing::ReadFile(csv.toStdString());
        });
        int turns = 0;
        int rowsWhileRunning = 0;
        bool rootExpanded = false, listed = false, rootShowsCount = false;
        QTimer ender;
        ender.setInterval(0);
        connect(&ender, &QTimer::timeout, this, [&] {
            if (!w_->cmdCancel->isVisible() || ++turns < 60) return;
            const QModelIndex root = w_->Model()->index(0, 0);
            // The root is read by a reader: its first rows may come after
            // any number of turns.
            if (w_->Model()->rowCount(root) == 0) return;
            ender.stop();
            rowsWhileRunning = w_->Model()->rowCount(root);
            rootExpanded = w_->tvwDirectories->isExpanded(root);
            rootShowsCount = root.data().toString().contains(QStringLiteral("directories, "));
            // A click on a directory that has finished lists it, unless the
            // run takes no input.
            const QModelIndex first = w_->Model()->index(0, 1, root);  // its size, in sight
            QTest::mouseClick(w_->tvwDirectories->viewport(), Qt::LeftButton, {},
                              w_->tvwDirectories->visualRect(first).center());
            listed = w_->Listings()->Busy() ||
                     w_->tbFiles->toPlainText() != QString::fromLatin1(tolvane::ui::kWaitingText);
            if (close) {
                w_->close();
            } else {
                QTest::keyClick(w_->tbFiles, Qt::Key_Escape);
            }
            // Not at once: at the run's next slice.
            QCOMPARE(ended_, 0);
        });
        ender.start();
        const RunOutcome outcome = RunThroughDialog(t.Root(), [&](frmSelect& d) {
            NoSummary(d);
            d.cbInterupt->setChecked(interruptible);
            AnswerSaveBox(d, csv);
            d.cbCSV->setChecked(true);
        });
        QCOMPARE(outcome, RunOutcome::kCancelled);
        QCOMPARE(ended_, 1);
        QVERIFY(!runningAtEnd);
        QVERIFY(rowsWhileRunning > 0);
        QVERIFY(rootExpanded);
        QVERIFY(rootShowsCount);
        QCOMPARE(listed, interruptible);
        // Whole records only, fewer than a whole run writes.
        const QStringList lines = Q(atEnd).split(QStringLiteral("\r\n"));
        QVERIFY(lines.size() > 10);
        QVERIFY(lines.size() < 300);
        QCOMPARE(lines.last(), QString());
        const QRegularExpression record(QStringLiteral("^\"[^\"]+/d[0-9]+\",10$"));
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            QVERIFY2(record.match(lines[i]).hasMatch(), qPrintable(lines[i]));
        QVERIFY(messages_.empty());
    }

    void endWhileReaderStuck_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("rootStuck");
        QTest::addColumn<unsigned>("readers");
        QTest::newRow("Cancel") << "cancel" << false << 2u;
        QTest::newRow("Esc") << "esc" << false << 2u;
        QTest::newRow("window closed") << "close" << false << 2u;
        // The root itself never answers: the window does not read it either.
        QTest::newRow("Cancel, root stuck") << "cancel" << true << 2u;
        QTest::newRow("Esc, root stuck") << "esc" << true << 2u;
        QTest::newRow("window closed, root stuck") << "close" << true << 2u;
        // One reader: it reads, the window only waits for it.
        QTest::newRow("Cancel, one reader") << "cancel" << false << 1u;
        QTest::newRow("window closed, one reader, root stuck") << "close" << true << 1u;
    }

    // A directory that never answers (a dead mount): its reader blocks for
    // good, here on a latch only the test's end opens. The walk stands before
    // it, waiting, and Cancel, Esc or closing the window still end the run,
    // without waiting for that reader, and then the program.
    void endWhileReaderStuck() {
        QFETCH(QString, how);
        QFETCH(bool, rootStuck);
        QFETCH(unsigned, readers);
        struct Latch {
            std::mutex mutex;
            std::condition_variable cv;
            bool open = false;
            std::atomic<bool> reached{false};
        };
        auto latch = std::make_shared<Latch>();
        const auto openLatch = [latch] {
            std::lock_guard lock(latch->mutex);
            latch->open = true;
            latch->cv.notify_all();
        };
        w_->SetWalkSourceFactory([latch, rootStuck, readers] {
            const auto block = [latch] {
                std::unique_lock lock(latch->mutex);
                latch->reached = true;
                latch->cv.wait(lock, [&] { return latch->open; });
            };
            tolvane::ReadAheadLimits limits;
            if (rootStuck) {
                limits.beforeRootOpen = [block](std::string_view) { block(); };
            } else {
                limits.beforeOpen = [block](std::size_t, std::string_view name) {
                    if (name == "a-stuck") block();
                };
            }
            return tolvane::MakeReadAheadSource(readers, limits);
        });
        FixtureTree t;
        t.Dir("a-stuck");  // the root's first entry: the walk waits before anything ends
        t.File("b/f", 10);
        bool runningAtEnd = true;
        w_->SetEndProgram([&] {
            ++ended_;
            runningAtEnd = w_->Running();
        });
        bool openAtEnd = true;
        connect(w_.get(), &frmWalk::RunEnded, this, [&] {
            std::lock_guard lock(latch->mutex);
            openAtEnd = latch->open;
        });
        QTimer ender;
        ender.setInterval(0);
        connect(&ender, &QTimer::timeout, this, [&] {
            if (!w_->cmdCancel->isVisible() || !latch->reached) return;
            ender.stop();
            if (how == QLatin1String("cancel")) {
                QTest::mouseClick(w_->cmdCancel, Qt::LeftButton);
            } else if (how == QLatin1String("esc")) {
                QTest::keyClick(w_->tbFiles, Qt::Key_Escape);
            } else {
                w_->close();
            }
        });
        ender.start();
        const RunOutcome outcome = RunThroughDialog(t.Root(), [](frmSelect& d) {
            NoSummary(d);
            d.cbInterupt->setChecked(true);
        });
        openLatch();
        QCOMPARE(outcome, RunOutcome::kCancelled);
        // It ended while the reader was still stuck, not once it answered.
        QVERIFY(!openAtEnd);
        // Esc and closing end the program once the run has ended; Cancel
        // leaves it open.
        QCOMPARE(ended_, how == QLatin1String("cancel") ? 0 : 1);
        if (ended_ > 0) QVERIFY(!runningAtEnd);
        QVERIFY(!w_->Running());
    }

    void resizeRules() {
        w_->showNormal();
        const int dx = w_->logicalDpiX(), dy = w_->logicalDpiY();
        auto px = [](double twips, int dpi) { return int(std::lround(twips * dpi / 1440.0)); };
        // The rules speak of the outer size, frame included.
        auto resizeTwips = [&](int width, int height) {
            const QSize frame = w_->frameGeometry().size() - w_->size();
            const QSize outer(px(width, dx), px(height, dy));
            w_->resize(outer - frame);
            QTRY_COMPARE(w_->frameGeometry().size(), outer);
        };
        // The controls are laid out in the area below the menu bar, as if
        // the window ended there: its height is the window's without the bar.
        const int bar = w_->Menus().bar->height();
        QVERIFY(bar > 0);
        const struct {
            int width, height;
            bool applies;
        } steps[] = {
            {9000, 7200, true}, {9600, 1095, false},  // 1,100 twips high or less: left alone
            {9600, 1125, true}, {1000, 4500, true},   // the tree becomes some 320 twips wide
            {900, 4500, false},                       // it would be 270 wide: left alone...
            {9000, 7200, true},  // ...and the panes follow the window again once it is wide
            {600, 4500, false}, {12000, 9000, true},
        };
        for (const auto& s : steps) {
            const QRect tree = w_->tvwDirectories->geometry(), pane = w_->RightPane()->geometry(),
                        cancel = w_->cmdCancel->geometry();
            resizeTwips(s.width, s.height + tolvane::ui::PixelsToTwips(bar, dy));
            QCOMPARE(w_->clientArea->geometry(), QRect(0, bar, w_->width(), w_->height() - bar));
            const double width = tolvane::ui::PixelsToTwips(w_->frameGeometry().width(), dx);
            const double height =
                tolvane::ui::PixelsToTwips(w_->frameGeometry().height() - bar, dy);
            if (!s.applies) {
                QCOMPARE(w_->tvwDirectories->geometry(), tree);
                QCOMPARE(w_->RightPane()->geometry(), pane);
                QCOMPARE(w_->cmdCancel->geometry(), cancel);
                continue;
            }
            QCOMPARE(
                w_->tvwDirectories->geometry(),
                QRect(px(120, dx), px(500, dy), px(width / 2 - 180, dx), px(height - 1000, dy)));
            QCOMPARE(w_->RightPane()->geometry(),
                     QRect(px(width / 2 + 60, dx), px(500, dy), px(width / 2 - 180, dx),
                           px(height - 1000, dy)));
            QCOMPARE(w_->cmdCancel->pos(),
                     QPoint(px((width - 3000) / 2, dx), px((height - 1500) / 2, dy)));
        }
    }

    void errorStops_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("data file in a missing directory") << "csv";
        QTest::newRow("printer that cannot print") << "printer";
        QTest::newRow("no printer at all") << "no printer";
    }

    void errorStops() {
        QFETCH(QString, what);
        FixtureTree t;
        MakeSmallTree(t);
        const QString csv = Q(t.Path("missing/out.csv"));
        // A run that fails at its printer keeps the data file of an earlier
        // run as it was, and leaves nothing beside it.
        const std::string earlier = "\"/earlier\",1\r\n";
        FixtureTree outputs;
        const QString kept = Q(outputs.Path("kept.csv"));
        if (what == QLatin1String("printer")) {
            w_->SetPrinterFactory([]() -> std::unique_ptr<tolvane::PrintDevice> {
                throw tolvane::RunError::Ours(tolvane::error_numbers::kPrinterFailed, "no paper");
            });
        } else {
            // The real printer device, with no print server to find.
            qputenv("CUPS_SERVER", QByteArray::fromStdString(t.Path("no-cups.sock")));
        }
        const RunOutcome outcome = RunThroughDialog(t.Root(), [&](frmSelect& d) {
            NoSummary(d);
            if (what == QLatin1String("csv")) {
                AnswerSaveBox(d, csv);
                d.cbCSV->setChecked(true);
            } else {
                AnswerSaveBox(d, kept);
                d.cbCSV->setChecked(true);
                // Made after the save box, which would ask before replacing it.
                QFile f(kept);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(earlier.data(), qint64(earlier.size()));
                f.close();
                d.cbReport->setChecked(true);
            }
        });
        QCOMPARE(outcome, RunOutcome::kFailed);
        QCOMPARE(messages_.size(), std::size_t(1));
        QCOMPARE(messages_[0].title, QStringLiteral("Tolvane"));
        const QString expected =
            what == QLatin1String("csv")
                ? "Error Number: 2 occured.  \nNo such file or directory: " + csv
            : what == QLatin1String("printer")
                ? QStringLiteral(
                      "Error Number: 1001 occured.  \nThe printer could not print: no paper")
                : QStringLiteral(
                      "Error Number: 1001 occured.  \nThe printer could not print: there is "
                      "no default printer; set one up in the system's printer settings, "
                      "or clear \"Print Report\"");
        QCOMPARE(messages_[0].text, expected);
        if (what != QLatin1String("csv")) {
            QCOMPARE(tolvane::testing::ReadFile(kept.toStdString()), earlier);
            QCOMPARE(QDir(Q(outputs.Root()))
                         .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList{QStringLiteral("kept.csv")});
        }
        QVERIFY(w_->Store().Empty());
        QVERIFY(!w_->cmdCancel->isVisible());
        QCOMPARE(w_->tbFiles->toPlainText(), QString::fromLatin1(tolvane::ui::kHintText));

        // The program goes on: the next run works.
        messages_.clear();
        QCOMPARE(RunThroughDialog(t.Root(),
                                  [](frmSelect& d) {
                                      d.cbCSV->setChecked(false);
                                      d.cbReport->setChecked(false);
                                  }),
                 RunOutcome::kCompleted);
        QVERIFY(!w_->Store().Empty());
    }

    void reportThroughPrinter() {
        FixtureTree t;
        MakeSmallTree(t);
        const std::string report = t.Path("report.txt");
        w_->SetPrinterFactory(
            [&] { return std::make_unique<tolvane::TextPrintDevice>(report, 1); });
        QCOMPARE(RunThroughDialog(t.Root(),
                                  [](frmSelect& d) {
                                      NoSummary(d);
                                      d.cbReport->setChecked(true);
                                      d.obUOM[1]->setChecked(true);
                                  }),
                 RunOutcome::kCompleted);
        const QString text = Q(tolvane::testing::ReadFile(report));
        QVERIFY2(text.contains(QStringLiteral("    TreeView Directory Report")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("    Level   Directory Path And Size(KB)")));
        QVERIFY(text.endsWith("     1      " + Q(t.Root()) + "   6 KB\n"));
    }

    void mapTab() {
        using tolvane::ui::MapView;
        namespace map = tolvane::map;
        QTabWidget* pane = w_->RightPane();
        QVERIFY(pane->count() >= 2);  // the views over the run's files follow
        QCOMPARE(pane->tabText(0), QStringLiteral("Contents"));
        QCOMPARE(pane->tabText(1), QStringLiteral("Map"));
        QCOMPARE(pane->tabText(2), QStringLiteral("Files"));
        QCOMPARE(pane->currentWidget(), static_cast<QWidget*>(w_->tbFiles));
        auto& view = *w_->findChild<MapView*>(QStringLiteral("mapView"));
        auto* showMap = w_->findChild<QAction*>(QStringLiteral("actionMap"));
        QVERIFY(showMap != nullptr);
        QCOMPARE(showMap->shortcut(), QKeySequence(QStringLiteral("Ctrl+M")));

        FixtureTree t;
        MakeSmallTree(t);
        t.File("a/x/notes.txt", 700);
        QCOMPARE(RunThroughDialog(t.Root(), NoSummary), RunOutcome::kCompleted);
        showMap->trigger();
        QCOMPARE(pane->currentWidget(), static_cast<QWidget*>(&view));
        QTRY_VERIFY(view.PictureCurrent());
        QCOMPARE(view.Picture().size(), view.size());

        // The file a/x/f: hovering names it, clicking selects and lists a/x.
        QPoint onF(-1, -1);
        map::Hit hitF;
        for (int y = 3; y < view.height() && onF.x() < 0; y += 4) {
            for (int x = 3; x < view.width() && onF.x() < 0; x += 4) {
                const map::Hit hit = view.HitAt(QPoint(x, y));
                if (hit.found && hit.item.kind == map::TileKind::kFile && hit.item.bytes == 3000) {
                    hitF = hit;
                    onF = QPoint(int((hit.rect.x0 + hit.rect.x1) / 2),
                                 int((hit.rect.y0 + hit.rect.y1) / 2));
                }
            }
        }
        QVERIFY(onF.x() >= 0);
        QMouseEvent move(QEvent::MouseMove, QPointF(onF), view.mapToGlobal(QPointF(onF)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &move);
        // The path isolated from the size, which is in binary units.
        QVERIFY2(view.HoverText().startsWith(QChar(0x2068) + Q(t.Path("a/x/f")) + QChar(0x2069) +
                                             QStringLiteral("    2.93 KiB (3,000 bytes)")),
                 qPrintable(view.HoverText()));

        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, onF);
        const QModelIndex current = w_->tvwDirectories->currentIndex();
        QCOMPARE(w_->Model()->data(current, DirectoryTreeModel::kTagRole).toString(),
                 Q(t.Path("a/x")));
        // The listing is read on a thread of its own: it arrives a moment later.
        QTRY_VERIFY(w_->tbFiles->toPlainText().contains(Q(t.Path("a/x"))));
        QVERIFY(w_->tbFiles->toPlainText().contains(QStringLiteral("notes.txt")));
        QCOMPARE(view.Selected(), hitF.item.dir);

        // A directory chosen in the tree is outlined: white just inside its edge.
        const QModelIndex b2 = ChildNamed(*w_->Model(), w_->Model()->index(0, 0), "B2");
        w_->tvwDirectories->setCurrentIndex(b2);
        const auto b2Dir = static_cast<tolvane::DirIndex>(
            w_->Model()->data(b2, DirectoryTreeModel::kKeyRole).toString().mid(2).toUInt() - 1);
        QCOMPARE(view.Selected(), b2Dir);
        const map::Rect r = map::DirectoryRect(
            view.Data()->tree, view.Root(),
            tolvane::ui::ToMapRect(tolvane::ui::MapArea(view.size())), map::LayoutOptions{}, b2Dir);
        QVERIFY(r.Width() > 8 && r.Height() > 8);
        const QImage shot = view.grab().toImage();
        const int midY = int((r.y0 + r.y1) / 2);
        bool outlined = false;
        for (int x = int(r.x0); x <= int(r.x0) + 3; ++x) {
            outlined = outlined || (shot.pixelColor(x, midY) == QColor(Qt::white) &&
                                    view.Picture().pixelColor(x, midY) != QColor(Qt::white));
        }
        QVERIFY(outlined);

        // Double-click zooms into the file's directory, Backspace goes back up.
        QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, onF);
        QCOMPARE(view.Root(), hitF.item.dir);
        QTRY_VERIFY(view.PictureCurrent());
        QTest::keyClick(&view, Qt::Key_Backspace);
        QVERIFY(view.Root() != hitF.item.dir);
        QTest::keyClick(&view, Qt::Key_Backspace);
        QCOMPARE(view.Root(), tolvane::DirIndex{0});
        // Enter on the map zooms into the selection, and starts no run.
        view.SetSelected(b2Dir);
        bool dialogOpened = false;
        QObject guard;  // a dialog opened by mistake is closed again, not waited on
        QTimer::singleShot(0, &guard, [&] {
            if (!w_->Select().isVisible()) return;
            dialogOpened = true;
            QTest::mouseClick(w_->Select().cmdCancel, Qt::LeftButton);
        });
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(view.Root(), b2Dir);
        QVERIFY(!dialogOpened);

        // The map follows the window's size.
        w_->resize(w_->size() + QSize(120, 80));
        QTRY_VERIFY(view.PictureCurrent());
        QCOMPARE(view.Picture().size(), view.size());

        // A cancelled or failed run shows no map, and says why.
        QTimer clicker;
        clicker.setInterval(0);
        connect(&clicker, &QTimer::timeout, this, [&] {
            if (!w_->cmdCancel->isVisible()) return;
            clicker.stop();
            QTest::mouseClick(w_->cmdCancel, Qt::LeftButton);
        });
        clicker.start();
        QCOMPARE(RunThroughDialog(t.Root(),
                                  [](frmSelect& d) {
                                      d.cbInterupt->setChecked(true);
                                      NoSummary(d);
                                  }),
                 RunOutcome::kCancelled);
        QVERIFY(!view.PictureCurrent());
        QVERIFY2(view.Reason().contains(QStringLiteral("cancelled")), qPrintable(view.Reason()));
    }

    // tolvane-scan --map paints without a display: a picture of the asked
    // size with many shades of the types' colours, and the legend's text.
    void cliMapPicture() {
        FixtureTree t;
        MakeSmallTree(t);
        for (int i = 0; i < 40; ++i) t.File("p/photo" + std::to_string(i) + ".jpg", 1000 + i * 50);
        const QString out = Q(t.Path("map.png"));
        QProcess scan;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        scan.setProcessEnvironment(env);
        scan.start(QStringLiteral(TOLVANE_SCAN_PATH),
                   {QStringLiteral("--map"), out, QStringLiteral("--map-size"),
                    QStringLiteral("640x400"), Q(t.Root())});
        QVERIFY(scan.waitForFinished(60000));
        QCOMPARE(scan.exitCode(), 0);
        QCOMPARE(scan.readAllStandardError(), QByteArray());
        const QImage picture(out);
        QCOMPARE(picture.size(), QSize(640, 400));
        const QRect area = tolvane::ui::MapArea(picture.size());
        QSet<QRgb> shades;
        for (int y = 0; y < area.height(); y += 2) {
            for (int x = 0; x < area.width(); x += 2) shades.insert(picture.pixel(x, y));
        }
        QVERIFY2(shades.size() > 200, qPrintable(QString::number(shades.size())));
        int dark = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = area.width(); x < picture.width(); ++x)
                dark += qGray(picture.pixel(x, y)) < 80;
        }
        QVERIFY2(dark > 200, qPrintable(QString::number(dark)));  // the legend's text
    }

    void menuBar() {
        // File, Edit, View and Help above the controls, which keep their design
        // positions in the area below the bar.
        const tolvane::ui::MainMenu& menu = w_->Menus();
        QCOMPARE(menu.bar->y(), 0);
        QStringList titles;
        for (QAction* a : menu.bar->actions()) titles << a->text();
        QCOMPARE(titles, (QStringList{"&File", "&Edit", "&View", "&Help"}));
        QCOMPARE(w_->clientArea->y(), menu.bar->height());
        QCOMPARE(w_->cmdSelect->parentWidget(), w_->clientArea);
        const int dx = w_->logicalDpiX(), dy = w_->logicalDpiY();
        QCOMPARE(w_->cmdSelect->geometry(),
                 QRect(tolvane::ui::TwipsToPixels(120, dx), tolvane::ui::TwipsToPixels(60, dy),
                       tolvane::ui::TwipsToPixels(1455, dx), tolvane::ui::TwipsToPixels(375, dy)));
        QCOMPARE(w_->cmdSelect->mapTo(w_.get(), QPoint(0, 0)).y(),
                 menu.bar->geometry().bottom() + 1 + w_->cmdSelect->y());

        // Help, About Tolvane: a box with the program's name.
        QAction* about = w_->findChild<QAction*>(QStringLiteral("actionAbout"));
        QVERIFY(about != nullptr);
        QVERIFY(menu.help->actions().contains(about));
        about->trigger();
        QCOMPARE(messages_.size(), std::size_t(1));
        QCOMPARE(messages_[0].title, QStringLiteral("About Tolvane"));
        QVERIFY(messages_[0].text.startsWith(QStringLiteral("Tolvane Ver 1.0\nOstrevel")));

        // File, Exit closes the window.
        QAction* exit = w_->findChild<QAction*>(QStringLiteral("actionExit"));
        QVERIFY(exit != nullptr && menu.file->actions().contains(exit));
        exit->trigger();
        QVERIFY(!w_->isVisible());
    }

    void unitButtons() {
        frmSelect& d = w_->Select();
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // Each button lies inside the frame, below its title and border, and
        // ends before the next begins: a click on one never lands on another.
        const QRect inside = d.fraUnits->contentsRect();
        for (int i = 0; i < 3; ++i) {
            const QRect g = d.obUOM[i]->geometry();
            QVERIFY2(inside.contains(g), qPrintable(QStringLiteral("button %1").arg(i)));
            if (i < 2) QVERIFY(!g.intersects(d.obUOM[i + 1]->geometry()));
            QCOMPARE(d.fraUnits->childAt(g.center()), d.obUOM[i]);
        }
        // The frame stays clear of the boxes below it.
        QVERIFY(!d.fraUnits->geometry().intersects(d.cbSummary->geometry()));
        QTest::mouseClick(d.obUOM[1], Qt::LeftButton, {}, QPoint(1, d.obUOM[1]->height() / 2));
        QVERIFY(d.obUOM[1]->isChecked());
        // MB's last column takes the click for MB.
        const QPoint mbEnd = d.obUOM[0]->geometry().topRight() + QPoint(0, 4);
        QCOMPARE(d.fraUnits->childAt(mbEnd), d.obUOM[0]);
        // The numbered controls keep their names as object names.
        QCOMPARE(d.dirList->objectName(), QStringLiteral("Dir1"));
        QCOMPARE(d.drvDrives->objectName(), QStringLiteral("Drive1"));
        QCOMPARE(d.lblSlowNote->objectName(), QStringLiteral("Label1"));
        QCOMPARE(d.fraUnits->objectName(), QStringLiteral("Frame1"));
        QCOMPARE(w_->tvwDirectories->objectName(), QStringLiteral("TreeView1"));
        d.hide();
    }

    // Opens the dialog's list down to `path` as it is read in the
    // background; the row of `path`.
    static QModelIndex RevealInList(frmSelect& d, const std::string& path) {
        auto* model = qobject_cast<tolvane::ui::DirectoryListModel*>(d.dirList->model());
        if (model == nullptr) return {};
        bool whole = false;
        QModelIndex index;
        // Polls with the event loop running, as each level arrives from the
        // reading thread.
        if (!QTest::qWaitFor([&] { return (index = model->Reveal(path, &whole), whole); }, 10000))
            return {};
        return whole ? index : QModelIndex();
    }

    void driveFollowsList() {
        // The drive box names the drive of the directory chosen in the list.
        FixtureTree t;
        MakeSmallTree(t);
        drives_ = {"/", t.Root()};
        frmSelect& d = w_->Select();
        d.SetDirectoryPath("/");
        QCOMPARE(d.drvDrives->currentIndex(), 0);
        const QModelIndex inside = RevealInList(d, t.Path("a"));
        QVERIFY(inside.isValid());
        d.dirList->setCurrentIndex(inside);
        QCOMPARE(d.DirectoryPath(), t.Path("a"));
        QCOMPARE(d.drvDrives->currentIndex(), 1);
        d.dirList->setCurrentIndex(d.dirList->model()->index(0, 0));
        QCOMPARE(d.DirectoryPath(), std::string("/"));
        QCOMPARE(d.drvDrives->currentIndex(), 0);
        QVERIFY(messages_.empty());
    }

    void nonUtf8DirectoryChosenInTheList() {
        // A name that is not UTF-8 (Latin-1 "café") is listed, shown with a
        // replacement character, and walked by its exact bytes.
        FixtureTree t;
        const std::string name = "caf\xe9";
        t.File(name + "/f", 1234);
        frmSelect& d = w_->Select();
        const QModelIndex row = RevealInList(d, t.Path(name));
        QVERIFY(row.isValid());
        QCOMPARE(row.data().toString(), QStringLiteral("caf\uFFFD"));
        AnswerDialog([&](frmSelect& s) {
            s.dirList->scrollTo(row);
            QTest::mouseClick(s.dirList->viewport(), Qt::LeftButton, {},
                              s.dirList->visualRect(row).center());
            NoSummary(s);
        });
        QTest::mouseClick(w_->cmdSelect, Qt::LeftButton);
        tolvane::testing::WaitForRun(*w_);
        QCOMPARE(w_->LastOutcome(), RunOutcome::kCompleted);
        QCOMPARE(d.DirectoryPath(), t.Path(name));
        const tolvane::DirectoryTree& tree = w_->Store();
        QCOMPARE(tree.Tag(tree.Root()), t.Path(name));
        QCOMPARE(tree.Bytes(tree.Root()), std::uint64_t(1234));
    }

    void dialogWindowManagerButtons() {
        // What the window manager makes of the dialog: it may offer no
        // minimize, maximize or close (the dialog has no control box). Read
        // back from the X server as the window manager set it, so it needs a
        // real one: tests/ui/window_manager_test.sh runs this under Xvfb and
        // openbox.
        if (QGuiApplication::platformName() != QLatin1String("xcb") ||
            qEnvironmentVariableIsEmpty("TOLVANE_WINDOW_MANAGER")) {
            QSKIP("needs X and a window manager: tests/ui/window_manager_test.sh");
        }
        frmSelect& d = w_->Select();
        QTimer::singleShot(0, &d, [&] {
            // Closes the dialog however the checks end.
            struct Closer {
                frmSelect& dialog;
                ~Closer() { dialog.cmdCancel->click(); }
            } closer{d};
            const QString id = QString::number(d.winId());
            auto xprop = [&id](const char* property) {
                QProcess p;
                p.start(QStringLiteral("xprop"),
                        {QStringLiteral("-id"), id, QString::fromLatin1(property)});
                p.waitForFinished();
                return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
            };
            // The window manager sets the allowed actions once it manages the
            // window.
            QString actions;
            QTRY_VERIFY_WITH_TIMEOUT(
                (actions = xprop("_NET_WM_ALLOWED_ACTIONS")).contains(QLatin1String("_NET_WM_")),
                10000);
            // What the dialog asked for: flags (functions and decorations),
            // moving only, a border and a title: no menu, minimize, maximize
            // or close, neither as a function nor as a button.
            const QString hints = xprop("_MOTIF_WM_HINTS");
            QVERIFY2(hints.endsWith(QLatin1String("= 0x3, 0x4, 0xa, 0x0, 0x0")), qPrintable(hints));
            // What the window manager made of it. openbox honours the hints
            // for maximize (the dialog cannot be resized either), but by its
            // own design never lets them take away close and minimize.
            for (const char* action : {"_NET_WM_ACTION_MAXIMIZE_HORZ",
                                       "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"}) {
                QVERIFY2(!actions.contains(QLatin1String(action)), action);
            }
            QVERIFY(actions.contains(QLatin1String("_NET_WM_ACTION_MOVE")));
        });
        QVERIFY(!d.ShowModal());
    }
};

QTEST_MAIN(WindowTest)
#include "ui_tests.moc"
