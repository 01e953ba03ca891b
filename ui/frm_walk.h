// frmWalk, the main window: "Setup and Start", the path of the last run, the
// directory tree on the left, the text pane on the right and the large cancel
// button that shows while a run goes. It is the window side of a run
// (RunHost) and of a listing (ContentsHost).
#pragma once

#include <QTreeView>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "listing/contents_listing.h"
#include "run/walk_run.h"
#include "ui/main_menu.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tolvane::ui {

class DirectoryTreeModel;
class frmSelect;

// The tree control; the window expands many nodes at once after a run and
// needs the view to take them as one layout.
class DirectoryTreeView final : public QTreeView {
  public:
    using QTreeView::QTreeView;
    using QTreeView::scheduleDelayedItemsLayout;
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

    bool Running() const { return run_.Running(); }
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
    std::unique_ptr<PrintDevice> OpenPrinter() override;
    NumberSeparators Separators() override;
    // ContentsHost
    bool SortFileList() override;
    void SetContentsText(std::string text) override;

    void SetPaneText(std::string_view crlfText);
    void ShowCaption();
    void ExpandNodes(const std::vector<NodeId>& nodes);
    void EndProgram();

    DirectoryTree tree_;
    DirectoryTreeModel* model_ = nullptr;
    MainMenu menu_;
    WalkRun run_{*this};
    RunOutcome lastOutcome_ = RunOutcome::kCompleted;
    frmSelect* select_ = nullptr;
    bool cancelFlag_ = false;  // CancelFlag: true is "-1"
    std::string rootPath_;     // lblPath's directory, as bytes
    bool busy_ = false;
    std::string caption_;
    bool captionShown_ = true;
    std::chrono::steady_clock::time_point lastTurn_{};
    std::chrono::milliseconds turnInterval_{15};

    DriveLister driveLister_;
    PrinterFactory printerFactory_;
    std::function<void()> endProgram_;
};

}  // namespace tolvane::ui
