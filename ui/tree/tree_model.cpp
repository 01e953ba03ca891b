/*
 * Presents a DirectoryTree as a Qt item model with one top row, using each node's NodeId as the
 * index's internal id. A parent's children come in one of three orders: the overlay's sorted list
 * while overlay ordering is on, the live rows while the parent is being read, otherwise the tree's
 * own order. rows_ holds how many children of each node the view has been told about, and Known
 * guards every lookup by node. The model is the tree's listener, queuing finished and expanded
 * nodes, and TreeReset drops all cached state inside a model reset.
 */
#include "ui/tree/tree_model.h"

#include <QLocale>
#include <algorithm>

#include "ui/tree/tree_columns.h"

namespace tolvane::ui {

// The separators are read once, from the default locale at construction.
DirectoryTreeModel::DirectoryTreeModel(DirectoryTree& tree, QObject* parent)
    : QAbstractItemModel(parent), tree_(tree) {
    tree_.SetListener(this);
    const QLocale locale;
    seps_ = {locale.groupSeparator().toStdString(), locale.decimalPoint().toStdString()};
    Publish(false);
}

// Unregisters so the tree does not call back into a destroyed model.
DirectoryTreeModel::~DirectoryTreeModel() { tree_.SetListener(nullptr); }

// Cached per parent and rebuilt only when the child count differs from the cached list's size;
// stable_sort keeps the tree's order among children the orderer ranks equal, and the rebuild also
// refills overlayRow_, the reverse map RowOf reads.
const std::vector<NodeId>& DirectoryTreeModel::OverlayChildren(NodeId parent) const {
    std::vector<NodeId>& kids = overlayChildren_[parent];
    const std::size_t count = tree_.ChildCount(parent);
    if (kids.size() != count) {
        kids.clear();
        for (std::size_t r = 0; r < count; ++r) kids.push_back(tree_.Child(parent, r));
        std::stable_sort(kids.begin(), kids.end(),
                         [this](NodeId a, NodeId b) { return orderer_->Before(a, b); });
        for (std::size_t r = 0; r < count; ++r)
            overlayRow_[kids[r]] = static_cast<std::uint32_t>(r);
    }
    return kids;
}

NodeId DirectoryTreeModel::ChildAt(NodeId parent, int row) const {
    // The row is already bounded by index(), which checks it against rows_.
    if (overlayOrdered_) return OverlayChildren(parent)[static_cast<std::size_t>(row)];
    if (const LiveRows* live = LiveOf(parent)) return live->At(static_cast<std::size_t>(row));
    return tree_.Child(parent, static_cast<std::size_t>(row));
}

int DirectoryTreeModel::RowOf(NodeId node) const {
    const NodeId parent = tree_.Parent(node);
    if (parent == kNoNode) return 0;
    if (overlayOrdered_) {
        // Called only to make sure overlayRow_ holds this parent's children before the lookup.
        OverlayChildren(parent);
        return static_cast<int>(overlayRow_[node]);
    }
    if (const LiveRows* live = LiveOf(parent)) {
        const std::size_t count = live->Count();
        // Live rows hold the finished children first, in sibling order, then the `reading` ones;
        // the unfinished tail is scanned one by one and the sorted head binary searched.
        const std::size_t placed = count - live->reading;
        for (std::size_t r = placed; r < count; ++r) {
            if (live->At(r) == node) return static_cast<int>(r);
        }
        // The finished rows are in the tree's order of siblings.
        std::size_t lo = 0, hi = placed;
        // Lower bound: the first finished row not before the node, e.g. rows A, C, E and node C:
        // mid 1 is C, so hi becomes 1; mid 0 is A, before C, so lo becomes 1, row 1.
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (tree_.ComesBefore(live->At(mid), node)) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        return static_cast<int>(lo);
    }
    return static_cast<int>(tree_.Row(node));
}

QModelIndex DirectoryTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column < 0 || column >= kTreeColumnCount || row < 0) return {};
    // The invisible root has a single child, node 0, once the view knows it.
    if (!parent.isValid()) {
        return (row == 0 && Known(0)) ? createIndex(0, column, quintptr(0)) : QModelIndex();
    }
    const auto p = static_cast<NodeId>(parent.internalId());
    // Only column 0 has children, and rows at or past rows_[p] are children the view has not been
    // told about.
    if (parent.column() != 0 || !Known(p) || static_cast<std::uint32_t>(row) >= rows_[p]) return {};
    return createIndex(row, column, quintptr(ChildAt(p, row)));
}

QModelIndex DirectoryTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || !Known(child.internalId())) return {};
    const NodeId p = tree_.Parent(static_cast<NodeId>(child.internalId()));
    if (p == kNoNode) return {};
    return createIndex(RowOf(p), 0, quintptr(p));
}

int DirectoryTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return Known(0) ? 1 : 0;
    if (parent.column() != 0 || !Known(parent.internalId())) return 0;
    return static_cast<int>(rows_[parent.internalId()]);
}

int DirectoryTreeModel::columnCount(const QModelIndex&) const { return kTreeColumnCount; }

QModelIndexList DirectoryTreeModel::match(const QModelIndex& start, int role, const QVariant& value,
                                          int hits, Qt::MatchFlags flags) const {
    // A starts-with text search on names gets the character 0x2068 put before the typed text
    // before matching; every other search is passed on as given.
    if (role == Qt::DisplayRole && start.column() == kNameColumn &&
        (flags & Qt::MatchTypeMask) == Qt::MatchStartsWith &&
        value.typeId() == QMetaType::QString) {
        return QAbstractItemModel::match(start, role, QString(QChar(0x2068)) + value.toString(),
                                         hits, flags);
    }
    return QAbstractItemModel::match(start, role, value, hits, flags);
}

QVariant DirectoryTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    // An overlay takes over the Share column's title and tooltip; all else comes from
    // TreeHeaderData.
    if (overlay_ && section == kShareColumn && role == Qt::DisplayRole) return overlay_->Title();
    if (overlay_ && section == kShareColumn && role == Qt::ToolTipRole)
        return overlay_->TitleToolTip();
    return TreeHeaderData(section, role);
}

bool DirectoryTreeModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant DirectoryTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !Known(index.internalId())) return {};
    const auto node = static_cast<NodeId>(index.internalId());
    switch (role) {
        // These roles answer alike for every column and ignore overlays.
        case kTagRole:
            return QString::fromStdString(tree_.Tag(node));
        case kKeyRole:
            return QString::fromStdString(NodeKey(DirectoryTree::SlotOf(node)));
        case kSortedRole:
            return tree_.IsSorted(node);
        case kExpandedRole:
            return tree_.IsExpanded(node);
        default:
            if (overlay_ && index.column() == kShareColumn) return overlay_->Cell(node, role);
            if (duplicated_ && index.column() == kDuplicatedColumn)
                return duplicated_->Cell(node, role);
            // While the root is still being walked, its name gets the totals last given to
            // SetRunningTotals appended.
            if (node == 0 && role == Qt::DisplayRole && index.column() == kNameColumn &&
                !tree_.IsFinished(node)) {
                return TreeCellData(tree_, node, index.column(), role, seps_).toString() +
                       RunningText(runningDirectories_, runningBytes_, seps_);
            }
            return TreeCellData(tree_, node, index.column(), role, seps_);
    }
}

Qt::ItemFlags DirectoryTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || !Known(index.internalId())) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const auto node = static_cast<NodeId>(index.internalId());
    // Lets the view skip leaves when it expands many nodes at once.
    if (tree_.IsFinished(node) && tree_.ChildCount(node) == 0) f |= Qt::ItemNeverHasChildren;
    return f;
}

QModelIndex DirectoryTreeModel::IndexOf(NodeId node) const {
    if (!Known(node)) return {};
    return createIndex(RowOf(node), 0, quintptr(node));
}

NodeId DirectoryTreeModel::NodeOf(const QModelIndex& index) const {
    if (!index.isValid() || !Known(index.internalId())) return kNoNode;
    return static_cast<NodeId>(index.internalId());
}

void DirectoryTreeModel::SetRunningTotals(std::uint64_t directories, std::uint64_t bytes) {
    runningDirectories_ = directories;
    runningBytes_ = bytes;
    // Only the root's name cell changes, and only while it is unfinished, since only then does
    // data() append the running text.
    if (Known(0) && !tree_.IsFinished(0)) {
        const QModelIndex root = index(0, kNameColumn);
        emit dataChanged(root, root, {Qt::DisplayRole});
    }
}

void DirectoryTreeModel::TreeReset() {
    // The tree is already empty; the view must forget it at once, before
    // anything can ask about a node that no longer exists.
    beginResetModel();
    // Every per-node cache is emptied between begin and end, so none outlives the nodes it
    // described.
    overlayOrdered_ = false;
    orderer_ = nullptr;
    overlayChildren_.clear();
    overlayRow_.clear();
    rows_.clear();
    runningDirectories_ = runningBytes_ = 0;
    finished_.clear();
    live_.clear();
    toExpand_.clear();
    endResetModel();
}

void DirectoryTreeModel::NodeAdded(NodeId) {}

void DirectoryTreeModel::NodeFinished(NodeId node) {
    // A node the view does not know yet shows its final text and order when
    // it is announced.
    if (Known(node)) finished_.push_back(node);
}

// Expansions are queued whether or not the view knows the node yet.
void DirectoryTreeModel::NodeExpanded(NodeId node) { toExpand_.push_back(node); }

}  // namespace tolvane::ui
