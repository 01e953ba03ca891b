/*
 * Presents the DirectoryTree to Qt views as a one-column tree whose index internal ids are the
 * tree's NodeIds, so index, parent and data ask the tree directly for children, rows and text.
 * Tree changes arrive through the listener callbacks, which only mark the model dirty or queue
 * expansions. Publish later tells the view in one go: it inserts the root row the first time, and
 * after that it issues one layout change that moves every persistent index to its node's current
 * row. TreeReset is the only change passed on at once.
 */
#include "ui/tree_model.h"

namespace tolvane::ui {

DirectoryTreeModel::DirectoryTreeModel(DirectoryTree& tree, QObject* parent)
    : QAbstractItemModel(parent), tree_(tree) {
    // From here on the tree reports additions, finishes, expansions and resets to this model.
    tree_.SetListener(this);
    // A tree that already has nodes shows its root at once; an empty one waits for Publish to
    // insert it.
    shown_ = !tree_.Empty();
}

// Unregisters so the tree does not call back into a destroyed model.
DirectoryTreeModel::~DirectoryTreeModel() { tree_.SetListener(nullptr); }

QModelIndex DirectoryTreeModel::index(int row, int column, const QModelIndex& parent) const {
    // Only column 0 exists; other columns and negative rows give an invalid index.
    if (column != 0 || row < 0) return {};
    if (!parent.isValid()) {
        // The top level holds only the root, node 0, as row 0.
        return (row == 0 && Known(0)) ? createIndex(0, 0, quintptr(0)) : QModelIndex();
    }
    const NodeId p = static_cast<NodeId>(parent.internalId());
    // Rows past the parent's current child count are refused, so a view asking for rows the tree
    // has not made yet gets an invalid index.
    if (!Known(p) || static_cast<std::size_t>(row) >= tree_.ChildCount(p)) return {};
    return createIndex(row, 0, quintptr(tree_.Child(p, row)));
}

QModelIndex DirectoryTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || !Known(child.internalId())) return {};
    const NodeId p = tree_.Parent(static_cast<NodeId>(child.internalId()));
    // The root has no parent, so it is top-level, which Qt expresses as an invalid parent.
    if (p == kNoNode) return {};
    return createIndex(static_cast<int>(tree_.Row(p)), 0, quintptr(p));
}

int DirectoryTreeModel::rowCount(const QModelIndex& parent) const {
    // One top-level row, the root, once it passes Known; none before.
    if (!parent.isValid()) return Known(0) ? 1 : 0;
    if (parent.column() != 0 || !Known(parent.internalId())) return 0;
    return static_cast<int>(tree_.ChildCount(static_cast<NodeId>(parent.internalId())));
}

int DirectoryTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool DirectoryTreeModel::hasChildren(const QModelIndex& parent) const {
    // Goes through rowCount, so a node with no children yet shows no expander.
    return rowCount(parent) > 0;
}

QVariant DirectoryTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !Known(index.internalId())) return {};
    const auto node = static_cast<NodeId>(index.internalId());
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(tree_.Text(node));
        case kTagRole:
            return QString::fromStdString(tree_.Tag(node));
        case kKeyRole:
            return QString::fromStdString(NodeKey(DirectoryTree::SlotOf(node)));
        case kSortedRole:
            return tree_.IsSorted(node);
        case kExpandedRole:
            return tree_.IsExpanded(node);
        default:
            return {};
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
    return createIndex(static_cast<int>(tree_.Row(node)), 0, quintptr(node));
}

NodeId DirectoryTreeModel::NodeOf(const QModelIndex& index) const {
    if (!index.isValid() || !Known(index.internalId())) return kNoNode;
    return static_cast<NodeId>(index.internalId());
}

void DirectoryTreeModel::TreeReset() {
    // The tree is already empty; the view must forget it at once, before
    // anything can ask about a node that no longer exists.
    beginResetModel();
    shown_ = false;
    dirty_ = false;
    // Pending expansions name nodes of the old tree and are dropped with it.
    toExpand_.clear();
    endResetModel();
}

// Additions and finishes only mark the model dirty; Publish tells the view about all of them at
// once.
void DirectoryTreeModel::NodeAdded(NodeId) { dirty_ = true; }
void DirectoryTreeModel::NodeFinished(NodeId) { dirty_ = true; }
// Queued until a Publish that asks for expansions.
void DirectoryTreeModel::NodeExpanded(NodeId node) { toExpand_.push_back(node); }

void DirectoryTreeModel::Publish(bool withExpansions) {
    if (!shown_) {
        if (!tree_.Empty()) {
            // Whatever lies below the root, the view will ask for it.
            beginInsertRows({}, 0, 0);
            shown_ = true;
            endInsertRows();
        }
    } else if (dirty_) {
        // Rows were appended and finished nodes had their children sorted:
        // one layout change covers both. Nodes keep their ids, so every index
        // the view holds moves to its node's current row.
        emit layoutAboutToBeChanged();
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& i : from) {
            // A persistent index whose node fails Known becomes invalid; the others keep their
            // column and id and take the row the tree gives now.
            to.append(
                Known(i.internalId())
                    ? createIndex(static_cast<int>(tree_.Row(static_cast<NodeId>(i.internalId()))),
                                  i.column(), i.internalId())
                    : QModelIndex());
        }
        changePersistentIndexList(from, to);
        emit layoutChanged();
    }
    // Cleared on both branches: after the root's insertion the view asks for everything it needs
    // anyway.
    dirty_ = false;
    if (withExpansions && !toExpand_.empty()) {
        std::vector<NodeId> nodes;
        // Swapping empties the queue before the signal, so expansions set while the slots run wait
        // for the next publication; with withExpansions false the queue is kept as it is.
        nodes.swap(toExpand_);
        emit ExpandRequested(nodes);
    }
}

}  // namespace tolvane::ui
