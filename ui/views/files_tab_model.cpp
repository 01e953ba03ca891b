/*
 * Table model behind the Files tab. Each row is an item, a 64-bit value holding either a tree node
 * with kDirectoryBit set or a file index in the store. items_ holds the items in load order
 * (subdirectories in run order, then files), and order_ maps each row to a position in items_, so
 * sorting permutes only order_. Show and Clear reset the model, and sort rebuilds order_ through
 * Order while carrying persistent indexes across. data answers from the tree for directories and
 * from the store for files, and the Change column defers to the comparison overlay.
 */
#include "ui/views/files_tab_model.h"

#include <QLocale>
#include <QStyle>
#include <algorithm>
#include <limits>
#include <numeric>

#include "base/path_rules.h"
#include "compare/tree_comparison.h"
#include "format/binary_size.h"
#include "format/visible_text.h"
#include "text/file_type.h"
#include "ui/base/bytes_text.h"
#include "ui/base/style_icon.h"
#include "ui/tree/tree_columns.h"
#include "ui/tree/tree_overlay.h"

namespace tolvane::ui {
namespace {

// Signed seconds as unsigned numbers in the same order.
std::uint64_t TimeKey(FileTime t) {
    // Flipping the top bit keeps the signed order: -1 becomes 2^63 - 1 and 0 becomes 2^63, so a
    // time before the epoch still sorts first.
    return static_cast<std::uint64_t>(t) ^ (std::uint64_t{1} << 63);
}

// A change in bytes as an unsigned number in the order of growth: shrinking
// below the middle, growth above it, files (which the data file does not
// hold) below everything.
std::uint64_t ChangeKey(const TreeComparison& comparison, NodeId node) {
    const std::uint64_t now = comparison.Now(node);
    const std::uint64_t then = comparison.Then(node);
    const std::uint64_t half = std::uint64_t{1} << 63;
    // Equal sizes give the middle, 2^63. For example, now 100 and then 40 give 2^63 + 60, and now
    // 40 and then 100 give 2^63 - 60. Differences are clamped to 2^63 - 1, so keys stay between 1
    // and 2^64 - 1 and 0 stays free for files.
    if (now >= then) return half + std::min(now - then, half - 1);
    return half - std::min(then - now, half - 1);
}

}  // namespace

FilesTabModel::FilesTabModel(const DirectoryTree& tree, Comparing comparing, QObject* parent)
    : QAbstractTableModel(parent), tree_(tree), comparing_(std::move(comparing)) {
    const QLocale locale;
    // The locale's separators are read once, when the model is made, and used by every size and
    // count text.
    seps_ = {locale.groupSeparator().toStdString(), locale.decimalPoint().toStdString()};
}

void FilesTabModel::Show(NodeId node, std::shared_ptr<const FileStore> files,
                         std::optional<DirIndex> dir) {
    beginResetModel();
    node_ = node;
    files_ = std::move(files);
    // The directory is kept only with a store and an index below its directory count; otherwise
    // the files are left out and only subdirectories appear.
    dir_ = files_ && dir && *dir < files_->DirectoryCount() ? dir : std::nullopt;
    items_.clear();
    const std::size_t subdirs = tree_.ChildCount(node);
    const std::size_t count = subdirs + (dir_ ? files_->FilesIn(*dir_) : 0);
    items_.reserve(count);
    // The subdirectories in the run's order, whatever order the tree shows.
    std::vector<NodeId> kids(subdirs);
    for (std::size_t r = 0; r < subdirs; ++r) {
        const NodeId kid = tree_.Child(node, r);
        kids[tree_.RunRow(kid)] = kid;
    }
    for (NodeId kid : kids) items_.push_back(kid | kDirectoryBit);
    if (dir_) {
        const FileIndex first = files_->FirstFile(*dir_);
        // A directory's files sit in one run of store indexes, starting at FirstFile.
        for (FileIndex f = first; f < first + files_->FilesIn(*dir_); ++f) items_.push_back(f);
    }
    order_.resize(items_.size());
    std::iota(order_.begin(), order_.end(), std::uint32_t{0});
    // The fresh items take the column and direction of the last sort.
    Order(sortColumn_, sortOrder_);
    endResetModel();
}

void FilesTabModel::Clear() {
    beginResetModel();
    node_ = kNoNode;
    files_.reset();
    dir_.reset();
    items_.clear();
    order_.clear();
    endResetModel();
}

void FilesTabModel::TotalsChanged() {
    if (order_.empty()) return;
    // Only sizes move with the total shown, so only a size order is redone; sort sends the layout
    // signals itself.
    if (sortColumn_ == kEntrySizeColumn) sort(sortColumn_, sortOrder_);
    // Every cell is repainted, as sizes, shares and the change column all depend on the totals.
    emit dataChanged(index(0, 0), index(rowCount() - 1, kFilesTabColumnCount - 1));
}

int FilesTabModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int FilesTabModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kFilesTabColumnCount;
}

bool FilesTabModel::Comparison() const {
    // True only when the callback is set and it returns an overlay.
    return comparing_.overlay && comparing_.overlay() != nullptr;
}

std::string_view FilesTabModel::NameOf(std::uint64_t item) const {
    // A file item exists only while dir_ is set, which needs files_, so files_ is not null here.
    if (IsDirectory(item)) return tree_.Name(static_cast<NodeId>(item & ~kDirectoryBit));
    return files_->FileName(item);
}

std::uint64_t FilesTabModel::SizeOf(std::uint64_t item) const {
    if (IsDirectory(item)) return tree_.Shown(static_cast<NodeId>(item & ~kDirectoryBit));
    // A file's size in the measure the tree shows, so both kinds of row use the same total.
    return files_->FileShown(item, tree_.ShownMeasure());
}

bool FilesTabModel::CountedBefore(std::uint64_t item) const {
    // Only files can have been counted before under another name; directories never are.
    return !IsDirectory(item) && files_->CountedBefore(item);
}

std::uint8_t FilesTabModel::MarksOf(std::uint64_t item) const {
    if (!IsDirectory(item)) return 0;
    return tree_.Marks(static_cast<NodeId>(item & ~kDirectoryBit));
}

FileTime FilesTabModel::TimeOf(std::uint64_t item) const {
    // A directory's time is its Newest value from the tree, not its own modification time.
    if (IsDirectory(item)) return tree_.Newest(static_cast<NodeId>(item & ~kDirectoryBit));
    return files_->FileModified(item);
}

QString FilesTabModel::TypeText(std::uint64_t item) const {
    if (IsDirectory(item)) return QStringLiteral("(directory)");
    return BytesText(TypeLabel(files_->TypeName(files_->FileType(item))));
}

QString FilesTabModel::CellText(std::uint64_t item, int column) const {
    switch (column) {
        case kEntryNameColumn:
            return BytesText(IsolatedName(NameOf(item)));
        case kEntrySizeColumn:
            return BytesText(FormatBinarySize(SizeOf(item), seps_.decimal));
        case kEntryTypeColumn:
            return TypeText(item);
        case kEntryModifiedColumn:
            return ShortDateTime(TimeOf(item));
        case kEntryChangeColumn:
            // Files and tables with no comparison leave this cell empty, as data does.
            if (!IsDirectory(item) || !Comparison()) return {};
            return comparing_.overlay()
                ->Cell(static_cast<NodeId>(item & ~kDirectoryBit), Qt::DisplayRole)
                .toString();
        default:
            return {};
    }
}

QVariant FilesTabModel::data(const QModelIndex& index, int role) const {
    // Rows beyond rowCount can come from a view out of step with a reset, so they get no data.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const std::uint64_t item = Item(index.row());
    const int column = index.column();
    if (column == kEntryChangeColumn) {
        // A directory's change as the tree's column shows it; files have
        // none, and no bar.
        if (!IsDirectory(item) || !Comparison())
            return role == kSharePermilleRole ? -1 : QVariant();
        return comparing_.overlay()->Cell(static_cast<NodeId>(item & ~kDirectoryBit), role);
    }
    switch (role) {
        case Qt::DisplayRole:
            return CellText(item, column);
        case Qt::DecorationRole:
            if (column != kEntryNameColumn) return {};
            if (IsDirectory(item)) {
                // Marked as the tree marks it: not read, a mount point, links.
                const std::uint8_t marks = MarksOf(item);
                // Marked directories show the tree's mark icon instead of the folder icon.
                return marks != 0 ? MarkIcon(marks) : StyleIcon(QStyle::SP_DirIcon);
            }
            // A file counted before shows the link icon, matching the tooltip below.
            return StyleIcon(CountedBefore(item) ? QStyle::SP_FileLinkIcon : QStyle::SP_FileIcon);
        case Qt::TextAlignmentRole:
            if (column == kEntrySizeColumn)
                return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
            return {};
        case Qt::ToolTipRole: {
            const QString note = CountedBefore(item) ? QStringLiteral(
                                                           "Another name of a file counted before: "
                                                           "not in the totals.")
                                                     : MarkReasons(MarksOf(item));
            if (column == kEntrySizeColumn) {
                // The exact byte count, with the mark or counted-before note on the next line when
                // there is one.
                const QString bytes = GroupedCount(SizeOf(item), seps_) + QStringLiteral(" bytes");
                return note.isEmpty() ? bytes : bytes + QLatin1Char('\n') + note;
            }
            if (column == kEntryNameColumn && !note.isEmpty()) return note;
            return {};
        }
        case kSharePermilleRole: {
            // The share is of the listed directory's total; with no node, or a total of 0, there
            // is no bar and no division by zero.
            const std::uint64_t whole = node_ == kNoNode ? 0 : tree_.Shown(node_);
            if (column != kEntrySizeColumn || whole == 0) return -1;
            // Its size stands in the table as the file's own, but it adds
            // nothing to the directory's total, so its share is none.
            if (CountedBefore(item)) return 0;
            return SharePermille(SizeOf(item), whole);
        }
        default:
            return {};
    }
}

QVariant FilesTabModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    // Size is right-aligned in the header, as in its cells.
    if (role == Qt::TextAlignmentRole && section == kEntrySizeColumn)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    if (role != Qt::DisplayRole) return {};
    switch (section) {
        case kEntryNameColumn:
            return QStringLiteral("Name");
        case kEntrySizeColumn:
            return QStringLiteral("Size");
        case kEntryTypeColumn:
            return QStringLiteral("Type");
        case kEntryModifiedColumn:
            return QStringLiteral("Last Modified");
        case kEntryChangeColumn:
            return QStringLiteral("Change");
        default:
            return {};
    }
}

NodeId FilesTabModel::DirectoryAt(int row) const {
    if (row < 0 || row >= rowCount()) return kNoNode;
    const std::uint64_t item = Item(row);
    // File rows give kNoNode, which the tab uses to ignore double clicks on files.
    return IsDirectory(item) ? static_cast<NodeId>(item & ~kDirectoryBit) : kNoNode;
}

std::string FilesTabModel::PathAt(int row) const {
    if (row < 0 || row >= rowCount()) return {};
    const std::uint64_t item = Item(row);
    if (IsDirectory(item)) return tree_.Tag(static_cast<NodeId>(item & ~kDirectoryBit));
    // A file's path is the listed directory's tag joined with its name.
    return JoinPath(tree_.Tag(node_), files_->FileName(item));
}

QString FilesTabModel::RowsText(const std::vector<int>& rows) const {
    QString text;
    // The Change column is copied only while comparing; otherwise copying stops just before it.
    const int columns = Comparison() ? kFilesTabColumnCount : kEntryChangeColumn;
    for (int row : rows) {
        // Rows out of range are skipped, not copied empty.
        if (row < 0 || row >= rowCount()) continue;
        const std::uint64_t item = Item(row);
        // A tab or line feed in a name must not split the row.
        text += BytesText(VisibleControlCharacters(NameOf(item)));
        // After the name, the remaining columns from Size onward are each joined with a tab.
        for (int column = kEntrySizeColumn; column < columns; ++column)
            text += QLatin1Char('\t') + CellText(item, column);
        text += QLatin1Char('\n');
    }
    return text;
}

std::vector<std::uint64_t> FilesTabModel::Keys(int column) const {
    // Keys are indexed by position in items_, not by row; columns with no case here, such as Name,
    // stay 0.
    std::vector<std::uint64_t> keys(items_.size());
    switch (column) {
        case kEntrySizeColumn:
            for (std::size_t i = 0; i < items_.size(); ++i) keys[i] = SizeOf(items_[i]);
            break;
        case kEntryModifiedColumn:
            for (std::size_t i = 0; i < items_.size(); ++i) keys[i] = TimeKey(TimeOf(items_[i]));
            break;
        case kEntryTypeColumn: {
            // Directories first, then the types in the order of their names.
            std::vector<std::uint64_t> rank;
            if (files_) {
                std::vector<std::pair<std::string, TypeKey>> labels;
                for (std::size_t t = 0; t < files_->TypeCount(); ++t) {
                    const auto key = static_cast<TypeKey>(t);
                    labels.emplace_back(TypeLabel(files_->TypeName(key)), key);
                }
                std::sort(labels.begin(), labels.end());
                rank.resize(labels.size());
                // Ranks start at 1 so that 0 sorts directories first. For example, types with keys
                // 0 and 1 labelled "txt" and "jpg" get rank[1] = 1 and rank[0] = 2.
                for (std::size_t r = 0; r < labels.size(); ++r) rank[labels[r].second] = r + 1;
            }
            for (std::size_t i = 0; i < items_.size(); ++i)
                keys[i] = IsDirectory(items_[i]) ? 0 : rank[files_->FileType(items_[i])];
            break;
        }
        case kEntryChangeColumn: {
            const TreeComparison* comparison =
                comparing_.comparison ? comparing_.comparison() : nullptr;
            for (std::size_t i = 0; i < items_.size(); ++i) {
                keys[i] =
                    comparison && IsDirectory(items_[i])
                        ? ChangeKey(*comparison, static_cast<NodeId>(items_[i] & ~kDirectoryBit))
                        : 0;
            }
            break;
        }
        default:
            break;
    }
    return keys;
}

void FilesTabModel::Order(int column, Qt::SortOrder order) {
    const bool down = order == Qt::DescendingOrder;
    // Every order starts from load order; the later sorts keep that order for ties.
    std::iota(order_.begin(), order_.end(), std::uint32_t{0});
    if (column == kEntryNameColumn) {
        // Each name's natural key made once, in one buffer, then compared
        // as bytes (the names' own bytes break ties, as NaturalLess does).
        std::string buffer;
        std::vector<std::size_t> ends(items_.size());
        for (std::size_t i = 0; i < items_.size(); ++i) {
            AppendNaturalKey(buffer, NameOf(items_[i]));
            // ends[i] is where item i's key ends in the buffer; its key starts where the one
            // before ended.
            ends[i] = buffer.size();
        }
        const std::string_view all(buffer);
        auto key = [&](std::uint32_t i) {
            const std::size_t begin = i == 0 ? 0 : ends[i - 1];
            return all.substr(begin, ends[i] - begin);
        };
        auto less = [&](std::uint32_t a, std::uint32_t b) {
            const int c = key(a).compare(key(b));
            return c != 0 ? c < 0 : NameOf(items_[a]) < NameOf(items_[b]);
        };
        std::stable_sort(order_.begin(), order_.end(), [&](std::uint32_t a, std::uint32_t b) {
            // Descending swaps the arguments, and stable_sort keeps load order for names equal in
            // every byte.
            return down ? less(b, a) : less(a, b);
        });
        return;
    }
    // Key and position in one number would not fit: pairs, sorted once.
    const std::vector<std::uint64_t> keys = Keys(column);
    struct Keyed {
        std::uint64_t key;
        std::uint32_t at;
    };
    std::vector<Keyed> keyed(items_.size());
    // Complementing reverses unsigned order, so one ascending sort also serves descending: keys 5
    // and 9 become ~5 and ~9, with ~9 first. Ties fall back to position ascending in both
    // directions.
    for (std::uint32_t i = 0; i < keyed.size(); ++i) keyed[i] = {down ? ~keys[i] : keys[i], i};
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return a.key != b.key ? a.key < b.key : a.at < b.at;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) order_[i] = keyed[i].at;
}

void FilesTabModel::sort(int column, Qt::SortOrder order) {
    // A column out of range is ignored, and the sort column and order stay as they were.
    if (column < 0 || column >= kFilesTabColumnCount) return;
    sortColumn_ = column;
    sortOrder_ = order;
    // The column and order are kept even when empty, so the next Show sorts by them.
    if (order_.empty()) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    std::vector<std::uint32_t> items;
    items.reserve(static_cast<std::size_t>(from.size()));
    // For each persistent index, the item it showed before the reorder.
    for (const QModelIndex& i : from) items.push_back(order_[static_cast<std::size_t>(i.row())]);
    Order(column, order);
    QModelIndexList to;
    if (!from.isEmpty()) {
        std::vector<std::uint32_t> rowOf(order_.size());
        // The inverse of order_: the new row of each item position.
        for (std::uint32_t r = 0; r < order_.size(); ++r) rowOf[order_[r]] = r;
        to.reserve(from.size());
        for (qsizetype k = 0; k < from.size(); ++k) {
            to.append(index(static_cast<int>(rowOf[items[static_cast<std::size_t>(k)]]),
                            from[k].column()));
        }
    }
    // Selections and the current index move with their items to their new rows.
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace tolvane::ui
