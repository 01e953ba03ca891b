// frmWalk, the main window: "Setup and Start", the path of the last run, the
// directory tree on the left, the text pane on the right and the large cancel
// button that shows while a run goes. It makes the controls and wires the
// parts that do the work: WindowRun drives runs, ContentsPane the text pane.
//
// Names: the controls are public members under the names the program gives
// them (cmdSelect, tbFiles, ...; the tree's object name is TreeView1);
// everything else is private and ends in an underscore.
#pragma once

#include <QTimer>
#include <QTreeView>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "listing/contents_listing.h"
#include "run/walk_run.h"
#include "ui/base/busy_pointer.h"
#include "ui/run/window_run.h"
#include "ui/window/main_menu.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace tolvane::ui {

class CompareController;
class ContentsPane;
class FilesTab;
class DirectoryTreeModel;
class DuplicatesTab;
class FileViews;
class frmSelect;
class ListingReader;
class MapTreeLink;
class TreeActions;
class WindowHistory;

// The tree control; the window expands many nodes at once after a run and
// needs the view to take them as one layout.
class DirectoryTreeView final : public QTreeView {
  public:
    using QTreeView::QTreeView;
    using QTreeView::scheduleDelayedItemsLayout;
    // True while a key press is handled: the current item moved by keyboard.
    bool KeyDriven() const { return keyDriven_; }
    // Scrolls sideways only as far as the row's name needs, so the Size and
    // Share columns in front of the tree stay in sight.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        keyDriven_ = true;
        KeysOfTheNameColumn(event);
        QTreeView::keyPressEvent(event);
        keyDriven_ = false;
    }

  private:
    // `*` expands the current row's subtree only from the name column, the
    // one with children: from a row's Size or Share cell it moves there first.
    void KeysOfTheNameColumn(QKeyEvent* event);

    bool keyDriven_ = false;
};

inline constexpr const char* kWaitingText =
    "Please wait while Tolvane accumulates directory size information...";
inline constexpr const char* kHintText =
    "Click + to expand, - to collapse or click on a directory name to see its files sorted from "
    "largest to smallest.";

// The text the pane shows at start-up, with CR LF line ends.
std::string IntroductionText();

class frmWalk final : public QWidget {
    Q_OBJECT
  public:
    using DriveLister = std::function<std::vector<std::string>()>;
    using PrinterFactory = std::function<std::unique_ptr<PrintDevice>()>;
    using SourceFactory = std::function<std::unique_ptr<ListingSource>()>;

    explicit frmWalk(QWidget* parent = nullptr);
    ~frmWalk() override;

    // The options dialog, made on first use.
    frmSelect& Select();

    // Hooks for tests and the unattended mode: where drives come from, how a
    // printer is opened, what ending the program does, and the pause between
    // two samples of a run's progress (0: a turn of the event loop after
    // every entry the walk takes, see WindowRun).
    void SetDriveLister(DriveLister lister) { driveLister_ = std::move(lister); }
    void SetPrinterFactory(PrinterFactory factory) { printerFactory_ = std::move(factory); }
    void SetEndProgram(std::function<void()> end) { endProgram_ = std::move(end); }
    void SetEventTurnInterval(std::chrono::milliseconds interval);
    // Where runs and Walk Again read directories, and where the pane's
    // listings are read (on their own thread); tests pass slow or failing ones.
    void SetWalkSourceFactory(SourceFactory factory) { walkSource_ = std::move(factory); }
    void SetListingFactory(SourceFactory factory);
    // The pause after the current directory changes by keyboard before it
    // is listed, so that holding an arrow key does not read every directory.
    void SetListingDelay(std::chrono::milliseconds delay);

    // A run (or Walk Again) started and not yet ended: RunEnded follows.
    bool Running() const;
    RunOutcome LastOutcome() const { return lastOutcome_; }
    double LastRunSeconds() const { return run_->ElapsedSeconds(); }
    const DirectoryTree& Store() const { return tree_; }
    DirectoryTreeModel* Model() const { return model_; }
    bool CancelFlag() const;

    // The event handlers, named as the program names them.
    void Form_Load();
    void Form_Resize();
    void Form_KeyPress(int keyAscii);
    void cmdSelect_Click();
    void cmdCancel_Click();
    void tvwDirectories_NodeClick(const QModelIndex& index);
    // Walks one directory of the tree again and, once that run has ended,
    // puts the result in its place. False when it cannot start (a run is
    // going, the node is not a finished directory); otherwise RunEnded
    // follows and LastOutcome tells how it ended.
    bool WalkAgain(NodeId node);

    ListingReader* Listings() const;
    TreeActions* Actions() const { return actions_; }
    // File → Compare with Data File…: the run against an earlier data file.
    CompareController* Comparison() const { return compare_; }
    // File → History, "Remember this run" and the Trend tab.
    WindowHistory* History() const { return history_; }

    // `tolvane DIR`: walks `directory` at once with the dialog's current
    // choices, as if it had been picked there and "OK, Start!" pressed.
    void WalkDirectory(const std::string& directory);
    // Shows a scan saved in ncdu's export format as a completed run, with the
    // dialog's unit and options. The file should have been checked first.
    void ShowScan(const std::string& scanFile);

  signals:
    // A run, a scan shown or Walk Again has ended (LastOutcome says how).
    void RunEnded();

  public:
    // The tree, for switching which total it shows.
    DirectoryTree& TreeStore() { return tree_; }
    // Choices the menus hold for the next run (what is counted).
    void SetRunChoices(std::function<void(RunSettings&)> choices) {
        runChoices_ = std::move(choices);
    }
    // More choices of the window's menus for the next runs, taken after
    // those set above.
    void AddRunChoices(std::function<void(RunSettings&)> choices) {
        moreRunChoices_.push_back(std::move(choices));
    }
    // The scan the tree was read from, or empty when it was walked.
    const std::string& ShownScan() const;

    // The menu bar; features add their commands to its menus.
    const MainMenu& Menus() const { return menu_; }

    // The area below the menu bar that holds the controls at their design
    // positions.
    QWidget* clientArea = nullptr;
    QPushButton* cmdSelect = nullptr;
    QLabel* lblPath = nullptr;
    DirectoryTreeView* tvwDirectories = nullptr;  // "TreeView1"
    QPlainTextEdit* tbFiles = nullptr;
    QPushButton* cmdCancel = nullptr;
    // The right-hand pane: tbFiles under Contents, the map under Map.
    QTabWidget* RightPane() const { return rightPane_; }
    // The pane's Files tab: the current directory's entries as a table.
    FilesTab* Files() const { return filesTab_; }
    // The tabs over the run's files (Largest Files, Types, Age, Find).
    FileViews* Views() const { return views_; }
    // The Duplicates tab (Edit → Find Duplicates).
    DuplicatesTab* Duplicates() const { return duplicates_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    // What a run reads from the window and its dialog.
    RunSettings ReadSettings();
    NumberSeparators Separators();
    // Where a run reads directories: every core reads ahead of the walk
    // (the outputs are the same as with one), unless a test set a source.
    WalkRun::SourceMaker WalkSourceMaker();

    void StartRun(frmSelect& dialog);
    void RunAndShow();
    void RunFinished(RunOutcome outcome);
    void WalkAgainFinished(RunOutcome outcome);
    void SetPaneText(std::string_view crlfText);
    void ExpandNodes(const std::vector<NodeId>& nodes);
    void EndProgram();
    void SetUpTreeColumns();
    void SetUpFilesTab();
    void SetUpDuplicatesTab();
    void FitNameColumn();

    DirectoryTree tree_;
    std::shared_ptr<FileStore> files_;  // the run's files, for the map
    // A scan's files while it is read; files_ once it was read whole.
    std::shared_ptr<FileStore> scanFiles_;
    std::string scanShownBefore_;  // the scan shown before the one being read
    QTabWidget* rightPane_ = nullptr;
    DirectoryTreeModel* model_ = nullptr;
    MainMenu menu_;
    WindowRun* runSide_ = nullptr;
    std::unique_ptr<WalkRun> run_;
    RunOutcome lastOutcome_ = RunOutcome::kCompleted;
    // How the run whose tree is shown ended (a bad scan leaves it shown).
    RunOutcome shownOutcome_ = RunOutcome::kCompleted;
    frmSelect* select_ = nullptr;
    std::string rootPath_;  // lblPath's directory, as bytes
    // Walk Again under way: the directory, its fresh tree and the run.
    struct Again;
    std::unique_ptr<Again> again_;

    std::function<void(RunSettings&)> runChoices_;
    std::vector<std::function<void(RunSettings&)>> moreRunChoices_;
    std::string scanFile_;  // the scan the next run reads
    ContentsPane* pane_ = nullptr;
    TreeActions* actions_ = nullptr;
    CompareController* compare_ = nullptr;
    WindowHistory* history_ = nullptr;
    MapTreeLink* mapLink_ = nullptr;  // the map's directories in the tree
    FilesTab* filesTab_ = nullptr;
    FileViews* views_ = nullptr;
    DuplicatesTab* duplicates_ = nullptr;
    QTimer fitColumn_;
    SourceFactory walkSource_;

    DriveLister driveLister_;
    PrinterFactory printerFactory_;
    std::function<void()> endProgram_;
};

}  // namespace tolvane::ui
