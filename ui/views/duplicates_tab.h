// The Duplicates tab and Edit → Find Duplicates: after a completed walk, the
// files of equal content and the identical directories of the run, found on
// a thread of their own (DuplicateSearchWork) while a progress bar shows the
// bytes read of the bytes to read and Cancel stops it. The answer fills the
// table, largest reclaimable first, and the tree's Duplicated column. A row
// chosen selects its directory in the tree (and lists it), outlines its file
// on the map and marks every copy of its group there. A new run, or the end
// of the window, stops the search without waiting for it.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "run/walk_run.h"
#include "ui/views/duplicate_search_work.h"

class QAction;
class QCheckBox;
class QLabel;
class QModelIndex;
class QProgressBar;
class QPushButton;
class QTableView;
class QTreeView;

namespace tolvane::ui {

class DirectoryTreeModel;
class DuplicatedColumn;
class DuplicatesModel;
class MapTreeLink;
class MapView;

// The most rows the table holds; the status says when groups were left out.
inline constexpr std::size_t kDuplicateRowsShown = 20000;

class DuplicatesTab final : public QWidget {
    Q_OBJECT
  public:
    struct Parts {
        QTreeView* tree = nullptr;
        DirectoryTreeModel* model = nullptr;
        const MapTreeLink* link = nullptr;
        MapView* map = nullptr;
        // Lists a directory in the Contents pane, as a click in the tree does.
        std::function<void(const QModelIndex&)> list;
    };
    DuplicatesTab(Parts parts, QWidget* parent);
    ~DuplicatesTab() override;

    // Edit → Find Duplicates, also the button on the tab's bar; enabled
    // while a completed run's files are there and no search runs.
    QAction* FindAction() const { return find_; }

    void RunStarting();
    // The run's files when it completed (otherwise null); a completed run
    // without files is a scan read back, which has no content to read.
    void RunEnded(RunOutcome outcome, std::shared_ptr<const FileStore> files);
    // Starts a search of the last completed run's files.
    void Find();
    void Cancel();

    bool Searching() const { return work_->Running(); }
    DuplicateSearchWork* Work() const { return work_; }
    const DuplicateAnswer* Answer() const { return answer_.get(); }
    const DuplicatedColumn* Column() const { return column_.get(); }
    DuplicatesModel* Model() const { return model_; }
    QTableView* Table() const { return table_; }
    QProgressBar* Progress() const { return progress_; }
    QPushButton* CancelButton() const { return cancel_; }
    QCheckBox* MarkOnMap() const { return markOnMap_; }
    QLabel* Status() const { return status_; }

  signals:
    // A search ended with an answer, or was cancelled.
    void SearchEnded();

  private:
    void Showing(bool searching);
    void ShowProgress(const DuplicateProgress& progress);
    void ShowAnswer(std::shared_ptr<const DuplicateAnswer> answer);
    void ClearAnswer();
    void RowChosen(int row);
    void MarkGroup();

    Parts parts_;
    QPointer<DirectoryTreeModel> treeModel_;
    QAction* find_;
    QPushButton* cancel_;
    QProgressBar* progress_;
    QCheckBox* markOnMap_;
    QLabel* status_;
    DuplicatesModel* model_;
    QTableView* table_;
    DuplicateSearchWork* work_;
    std::shared_ptr<const FileStore> files_;
    std::shared_ptr<const DuplicateAnswer> answer_;
    std::unique_ptr<DuplicatedColumn> column_;
    int chosenGroup_ = -1;
};

}  // namespace tolvane::ui
