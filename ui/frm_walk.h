// frmWalk, the main window: "Setup and Start", the path of the last run, the
// directory tree on the left, the text pane on the right and the large cancel
// button that shows while a run goes. It is the window side of a run
// (RunHost) and of a listing (ContentsHost).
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
#include "ui/busy_pointer.h"
#include "ui/main_menu.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace tolvane::ui {

class CompareController;
class DirectoryTreeModel;
class frmSelect;
class ListingReader;
class MapTreeLink;
class TreeActions;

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

class frmWalk final : public QWidget, private RunHost, private ContentsHost {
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
    // printer is opened, what ending the program does, and the least time
    // between two event turns of an interruptible run.
    void SetDriveLister(DriveLister lister) { driveLister_ = std::move(lister); }
    void SetPrinterFactory(PrinterFactory factory) { printerFactory_ = std::move(factory); }
    void SetEndProgram(std::function<void()> end) { endProgram_ = std::move(end); }
    void SetEventTurnInterval(std::chrono::milliseconds interval) { turnInterval_ = interval; }
    // Where runs and Walk Again read directories, and where the pane's
    // listings are read (on their own thread); tests pass slow or failing ones.
    void SetWalkSourceFactory(SourceFactory factory) { walkSource_ = std::move(factory); }
    void SetListingFactory(SourceFactory factory);
    // The pause after the current directory changes by keyboard before it
    // is listed, so that holding an arrow key does not read every directory.
    void SetListingDelay(std::chrono::milliseconds delay);

    bool Running() const { return run_.Running() || walkingAgain_; }
    RunOutcome LastOutcome() const { return lastOutcome_; }
    double LastRunSeconds() const { return run_.ElapsedSeconds(); }
    const DirectoryTree& Store() const { return tree_; }
    DirectoryTreeModel* Model() const { return model_; }
    bool CancelFlag() const { return cancelFlag_; }

    // The event handlers, named as the program names them.
    void Form_Load();
    void Form_Resize();
    void Form_KeyPress(int keyAscii);
    void cmdSelect_Click();
    void cmdCancel_Click();
    void tvwDirectories_NodeClick(const QModelIndex& index);
    // Walks one directory of the tree again and puts the result in its place.
    RunOutcome WalkAgain(NodeId node);

    ListingReader* Listings() const { return listings_; }
    TreeActions* Actions() const { return actions_; }
    // File → Compare with Data File…: the run against an earlier data file.
    CompareController* Comparison() const { return compare_; }

    // `tolvane DIR`: walks `directory` at once with the dialog's current
    // choices, as if it had been picked there and "OK, Start!" pressed.
    void WalkDirectory(const std::string& directory);
    // Shows a scan saved in ncdu's export format as a completed run, with the
    // dialog's unit and options. The file should have been checked first.
    void ShowScan(const std::string& scanFile);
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
    const std::string& ShownScan() const { return shownScan_; }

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

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    // RunHost
    RunSettings ReadSettings() override;
    bool ReadShowSummary() override;
    void SetCancelCaption(std::string_view caption, bool draw) override;
    void ShowCancelButton(bool visible) override;
    void LetEventsThrough() override;
    bool CancelRequested() override { return cancelFlag_; }
    void ClearCancelRequest() override { cancelFlag_ = false; }
    void SetBusyPointer(bool busy) override;
    void Beep() override;
    void ShowMessage(std::string_view text, MessageKind kind) override;
    DirectoryTree* Tree() override { return &tree_; }
    FileStore* Files() override;
    std::unique_ptr<PrintDevice> OpenPrinter() override;
    NumberSeparators Separators() override;
    // Where a run reads directories: every core reads ahead of the walk
    // (the outputs are the same as with one), unless a test set a source.
    WalkRun::SourceMaker WalkSourceMaker();
    // ContentsHost
    bool SortFileList() override;
    void SetContentsText(std::string text) override;

    void StartRun(frmSelect& dialog);
    void RunAndShow();
    void SetPaneText(std::string_view crlfText);
    void ShowCaption();
    void ExpandNodes(const std::vector<NodeId>& nodes);
    void EndProgram();
    void SetUpTreeColumns();
    void FitNameColumn();
    void ListNode(NodeId node);
    void ListCurrentAfterPause();
    void SetListingBusy(bool busy);

    DirectoryTree tree_;
    std::shared_ptr<FileStore> files_;  // the run's files, for the map
    QTabWidget* rightPane_ = nullptr;
    DirectoryTreeModel* model_ = nullptr;
    MainMenu menu_;
    WalkRun run_{*this};
    RunOutcome lastOutcome_ = RunOutcome::kCompleted;
    frmSelect* select_ = nullptr;
    bool cancelFlag_ = false;  // CancelFlag: true is "-1"
    std::string rootPath_;     // lblPath's directory, as bytes
    BusyPointer runPointer_;
    std::string caption_;
    bool captionShown_ = true;
    std::chrono::steady_clock::time_point lastTurn_{};
    std::chrono::milliseconds turnInterval_{15};

    std::function<void(RunSettings&)> runChoices_;
    std::vector<std::function<void(RunSettings&)>> moreRunChoices_;
    std::string scanFile_;   // the scan the next run reads
    std::string shownScan_;  // the scan the tree shows
    ListingReader* listings_ = nullptr;
    TreeActions* actions_ = nullptr;
    CompareController* compare_ = nullptr;
    MapTreeLink* mapLink_ = nullptr;  // the map's directories in the tree
    NodeId listedNode_ = kNoNode;     // the directory the pane lists
    QTimer listingDelay_;
    QTimer fitColumn_;
    BusyPointer listingPointer_;  // from the click on, not once the disk answers
    bool walkingAgain_ = false;
    SourceFactory walkSource_;

    DriveLister driveLister_;
    PrinterFactory printerFactory_;
    std::function<void()> endProgram_;
};

}  // namespace tolvane::ui
