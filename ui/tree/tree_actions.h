// Commands on the tree's current directory, in its context menu and in the
// menu bar: Open in File Manager, Copy Path and Walk Again. None of them
// writes to, moves or deletes anything on the disk.
#pragma once

#include <QObject>
#include <QUrl>
#include <functional>
#include <string>

#include "model/directory_tree.h"

class QAction;
class QMenu;
class QTreeView;
class QWidget;

namespace tolvane::ui {

class DirectoryTreeModel;

// The URL the desktop opens for a directory: its name decoded as the file
// system encodes names, so the file manager reaches the same bytes.
QUrl FileManagerUrl(const std::string& path);
// The text Copy Path puts on the clipboard.
QString ClipboardPath(const std::string& path);
// Asks the desktop to show `folder` in its file manager; when it has no way
// to (no xdg-open on a Linux desktop), a message box says so, naming what was
// tried, where before only standard error heard of it.
void OpenInFileManager(QWidget* parent, const std::string& folder);

class TreeActions final : public QObject {
    Q_OBJECT
  public:
    using WalkAgainHandler = std::function<void(NodeId)>;

    TreeActions(QTreeView* view, DirectoryTreeModel* model, WalkAgainHandler onWalkAgain);

    // Adds the three commands to `menu` (a menu of the menu bar).
    void AddTo(QMenu& menu);
    // The menu a right click on a directory shows.
    QMenu* ContextMenu() const { return contextMenu_; }
    // While a run or a Walk Again goes, no second one starts.
    void SetRunning(bool running);

    QAction* openInFileManager = nullptr;
    QAction* copyPath = nullptr;
    QAction* walkAgain = nullptr;

  private:
    NodeId Current() const;
    void UpdateEnabled();

    QTreeView* view_;
    DirectoryTreeModel* model_;
    WalkAgainHandler walkAgainHandler_;
    QMenu* contextMenu_ = nullptr;
    bool running_ = false;
};

}  // namespace tolvane::ui
