// The right pane's Files tab: the tree's current directory's entries as a
// table (FilesTabModel), with a line above it saying what is listed. It
// follows the tree's current directory, the total shown and the comparison;
// Ctrl+C copies the selected rows, a double click on a subdirectory selects
// it in the tree, and the context menu opens or copies an entry's path.
//
// Which store directory a tree node is: during a run the two are numbered
// alike; after it, Walk Again renumbers the tree, and the directories it
// walked have no files in the store (their old ones are gone from the list).
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "model/directory_tree.h"
#include "model/file_store.h"

class QLabel;
class QTableView;
class QTreeView;

namespace tolvane {
class TreeComparison;
}

namespace tolvane::ui {

class DirectoryTreeModel;
class FilesTabModel;
class MapTreeLink;

class FilesTab final : public QWidget {
    Q_OBJECT
  public:
    struct Parts {
        DirectoryTreeModel* treeModel = nullptr;
        QTreeView* treeView = nullptr;
        // The run's files (those of the run under way while one goes).
        std::function<std::shared_ptr<const FileStore>()> files;
        std::function<const TreeComparison*()> comparison;
    };

    explicit FilesTab(Parts parts, QWidget* parent = nullptr);

    // A run starts: the tree empties and the store fills with it.
    void RunStarting();
    // The run ended; its files stay linked to the tree's directories.
    void RunEnded();
    // Walk Again is about to put new directories below `node`: the files the
    // store holds for them are no longer what is on the disk.
    void FilesReplaced(NodeId node);
    // The comparison came or went: the Change column with it.
    void ComparisonChanged(bool comparing);
    // Lists the tree's current directory (when the tab is in sight, or
    // when it next comes into sight).
    void ListCurrent();

    QTableView* Table() const { return table_; }
    FilesTabModel* Model() const { return model_; }
    QLabel* Status() const { return status_; }

  signals:
    // A subdirectory's row was double-clicked.
    void DirectoryActivated(tolvane::NodeId node);

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Fill();
    std::optional<DirIndex> DirOf(NodeId node, const FileStore& store) const;
    std::vector<int> SelectedRows() const;
    void CopyRows();

    Parts parts_;
    FilesTabModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* status_ = nullptr;
    MapTreeLink* link_ = nullptr;
    bool running_ = false;
    bool linked_ = false;             // the link holds the last run's directories
    bool stale_ = true;               // the table does not show the current directory
    std::vector<DirIndex> replaced_;  // store directories walked again, sorted
};

}  // namespace tolvane::ui
