// The Largest Files tab: the largest files of the run or of the selected
// directory's subtree, up to a thousand. The Types and Age tabs narrow it to
// a type or a period; a button goes back to all files.
#pragma once

#include "analysis/file_scope.h"
#include "ui/views/file_view_tab.h"

class QPushButton;
class QTableView;

namespace tolvane::ui {

class LargestFilesModel;

inline constexpr std::size_t kLargestFilesShown = 1000;

class LargestFilesTab final : public FileViewTab {
    Q_OBJECT
  public:
    explicit LargestFilesTab(QWidget* parent = nullptr);

    // Only the files `filter` keeps; `what` names them ("type .jpg").
    void ShowOnly(const FileFilter& filter, const QString& what);
    void ShowAll();
    bool Filtered() const { return filtered_; }
    // A line under the status (empty: none).
    void SetNote(const QString& note);
    QLabel* Note() const { return note_; }

    LargestFilesModel* Model() const { return model_; }
    QTableView* Table() const { return table_; }
    QPushButton* ShowAllButton() const { return showAll_; }
    QLabel* FilterText() const { return filterText_; }

  signals:
    void FileChosen(tolvane::FileRef file);

  private:
    std::function<Shower()> Query(const Key& key) override;
    void Clear() override;
    std::uint64_t Choice() const override { return filtered_ ? filterId_ : 0; }

    LargestFilesModel* model_;
    QTableView* table_;
    QLabel* filterText_;
    QPushButton* showAll_;
    QLabel* note_;
    bool filtered_ = false;
    FileFilter filter_;
    std::uint64_t filterId_ = 0;
};

}  // namespace tolvane::ui
