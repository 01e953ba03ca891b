// The Largest Files tab: the largest files of the run or of the selected
// directory's subtree, up to a thousand; or, chosen beside the subtree
// toggle, the newest or the oldest files of all of them. The Types and Age
// tabs narrow it to a type or a period; a button goes back to all files.
// While the run is compared with an earlier one, a Change column marks the
// files new or modified since.
#pragma once

#include "analysis/file_scope.h"
#include "ui/views/file_view_tab.h"

class QComboBox;
class QPushButton;
class QTableView;

namespace tolvane::ui {

class LargestFilesModel;

inline constexpr std::size_t kLargestFilesShown = 1000;

class LargestFilesTab final : public FileViewTab {
    Q_OBJECT
  public:
    // What the list holds, in the order of the chooser's entries.
    enum class Listing { kLargest, kNewest, kOldest };

    explicit LargestFilesTab(QWidget* parent = nullptr);

    void SetListing(Listing listing);
    Listing Shown() const;
    QComboBox* ListingChooser() const { return listing_; }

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
    // The filter's number and the listing, in one key.
    std::uint64_t Choice() const override;

    LargestFilesModel* model_;
    QTableView* table_;
    QLabel* filterText_;
    QPushButton* showAll_;
    QLabel* note_;
    QComboBox* listing_;
    bool filtered_ = false;
    FileFilter filter_;
    std::uint64_t filterId_ = 0;
};

}  // namespace tolvane::ui
