// The model's side of changes the user asks for after a run: another order
// of the children, and one directory walked again. Each follows Qt's model
// contract: rows that go and come are removed and inserted, rows that only
// move are one layout change with every persistent index moved along.
#include "ui/tree_columns.h"
#include "ui/tree_model.h"

namespace tolvane::ui {

void DirectoryTreeModel::ChangeLayout(const std::function<void()>& change,
                                      const std::vector<NodeId>* ids) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    change();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& i : from) {
        quintptr id = i.internalId();
        if (ids) id = id < ids->size() ? (*ids)[id] : kNoNode;
        to.append(Known(id) ? createIndex(static_cast<int>(tree_.Row(static_cast<NodeId>(id))),
                                          i.column(), id)
                            : QModelIndex());
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void DirectoryTreeModel::SetChildOrder(ChildOrder order) {
    if (order == tree_.Order()) return;
    if (!shown_) {
        tree_.SetChildOrder(order);
        return;
    }
    ChangeLayout([&] { tree_.SetChildOrder(order); }, nullptr);
}

void DirectoryTreeModel::ReplaceSubtree(NodeId node, const DirectoryTree& fresh) {
    if (!Known(node) || !tree_.IsFinished(node) || fresh.Empty() || !fresh.IsFinished(0)) return;
    const int oldRows = static_cast<int>(tree_.ChildCount(node));
    if (oldRows > 0) {
        beginRemoveRows(IndexOf(node), 0, oldRows - 1);
        tree_.DetachChildren(node);
        endRemoveRows();
    }
    const int newRows = static_cast<int>(fresh.ChildCount(0));
    if (newRows > 0) beginInsertRows(IndexOf(node), 0, newRows - 1);
    tree_.AttachChildren(node, fresh);
    if (newRows > 0) endInsertRows();

    // Packing the store renumbers nodes; the totals above may reorder them.
    std::vector<NodeId> ids;
    ChangeLayout(
        [&] {
            ids = tree_.Compact();
            node = ids[node];
            tree_.ReorderAncestors(node);
        },
        &ids);

    // Totals changed along the path to the root, and with them the shares
    // of every sibling on the way.
    for (NodeId n = node; n != kNoNode; n = tree_.Parent(n)) {
        const QModelIndex i = IndexOf(n);
        emit dataChanged(i, i.siblingAtColumn(kTreeColumnCount - 1));
        const int rows = static_cast<int>(tree_.ChildCount(n));
        if (n != node && rows > 0) {
            emit dataChanged(index(0, kShareColumn, i), index(rows - 1, kShareColumn, i));
        }
    }
}

}  // namespace tolvane::ui
