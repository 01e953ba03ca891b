// The Files tab's table: one directory's entries, its subdirectories (with
// their totals) and its files, read from the tree and the run's file store.
//
// A directory of 200,000 files must fill, sort and scroll at once, so a row
// is one number (a subdirectory's node or a file's index in the store) and
// the order shown is a permutation of them; a sort reads each row's key
// once into an array and sorts that. Cells are made only when the view
// asks for them, which it does for the rows in sight.
#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "format/numeric_pattern.h"
#include "model/directory_tree.h"
#include "model/file_store.h"

namespace tolvane {
class TreeComparison;
}

namespace tolvane::ui {

class TreeOverlay;

enum FilesTabColumn {
    kEntryNameColumn = 0,
    kEntrySizeColumn = 1,
    kEntryTypeColumn = 2,
    kEntryModifiedColumn = 3,
    kEntryChangeColumn = 4,  // while a comparison is shown
    kFilesTabColumnCount = 5
};

class FilesTabModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    // While a comparison is shown: the tree's overlay (its Change cells) and
    // the comparison (its order); null otherwise. Asked at each use.
    struct Comparing {
        std::function<const TreeOverlay*()> overlay;
        std::function<const TreeComparison*()> comparison;
    };

    FilesTabModel(const DirectoryTree& tree, Comparing comparing, QObject* parent = nullptr);

    // Lists `node` (a finished directory): its subdirectories from the tree
    // and, when `dir` names it in `files`, its files. The rows come in the
    // current order.
    void Show(NodeId node, std::shared_ptr<const FileStore> files, std::optional<DirIndex> dir);
    // No directory: the tree was emptied or renumbered.
    void Clear();
    // The tree shows the other total: sizes, shares and their order follow.
    void TotalsChanged();
    NodeId Listed() const { return node_; }
    const DirectoryTree& Tree() const { return tree_; }
    bool HasFiles() const { return dir_.has_value(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The row's subdirectory, or kNoNode for a file.
    NodeId DirectoryAt(int row) const;
    // The entry's path as the disk knows it (bytes).
    std::string PathAt(int row) const;
    // The rows as lines of tab-separated cells (the columns shown), names
    // with their control characters as pictures, each line ended.
    QString RowsText(const std::vector<int>& rows) const;

  private:
    static constexpr std::uint64_t kDirectoryBit = std::uint64_t{1} << 63;
    std::uint64_t Item(int row) const { return items_[order_[static_cast<std::size_t>(row)]]; }
    static bool IsDirectory(std::uint64_t item) { return item & kDirectoryBit; }
    std::string_view NameOf(std::uint64_t item) const;
    std::uint64_t SizeOf(std::uint64_t item) const;
    FileTime TimeOf(std::uint64_t item) const;
    // A subdirectory's marks in the tree (node_marks); none for a file.
    std::uint8_t MarksOf(std::uint64_t item) const;
    // A file name that counts nothing because its file was counted at a
    // name met before (when hard links are counted once).
    bool CountedBefore(std::uint64_t item) const;
    QString TypeText(std::uint64_t item) const;
    QString CellText(std::uint64_t item, int column) const;
    // Puts `order_` in the order of `column`, keeping equal keys in the
    // listing's own order.
    void Order(int column, Qt::SortOrder order);
    std::vector<std::uint64_t> Keys(int column) const;
    bool Comparison() const;

    const DirectoryTree& tree_;
    Comparing comparing_;
    std::shared_ptr<const FileStore> files_;
    std::optional<DirIndex> dir_;
    NodeId node_ = kNoNode;
    // Subdirectories (node | kDirectoryBit) then files, in the listing's
    // order; `order_` holds the rows shown, as positions in `items_`.
    std::vector<std::uint64_t> items_;
    std::vector<std::uint32_t> order_;
    int sortColumn_ = kEntrySizeColumn;
    Qt::SortOrder sortOrder_ = Qt::DescendingOrder;
    NumberSeparators seps_;
};

}  // namespace tolvane::ui
