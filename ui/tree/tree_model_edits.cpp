// The model's side of changes the user asks for after a run: another order
// of the children, and one directory walked again (or found gone). Each
// follows Qt's model contract: rows that go and come are removed and
// inserted, rows that only move are one layout change with every persistent
// index moved along.
#include "ui/tree/tree_columns.h"
#include "ui/tree/tree_model.h"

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
        to.append(Known(id) ? createIndex(RowOf(static_cast<NodeId>(id)), i.column(), id)
                            : QModelIndex());
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void DirectoryTreeModel::SetChildOrder(ChildOrder order, OrderKey key) {
    const bool sameKey = order == ChildOrder::kRun || key == tree_.OrderedBy();
    if (order == tree_.Order() && sameKey && !overlayOrdered_) return;
    if (rows_.empty()) {
        tree_.SetChildOrder(order, key);
        return;
    }
    ChangeLayout(
        [&] {
            overlayOrdered_ = false;
            orderer_ = nullptr;
            tree_.SetChildOrder(order, key);
            ReorderLiveRows();
        },
        nullptr);
}

void DirectoryTreeModel::SetMeasure(Measure measure) {
    if (measure == tree_.ShownMeasure()) return;
    if (rows_.empty()) {
        tree_.SetMeasure(measure);
    } else {
        // Every text and share the view shows changes, and rows ordered by
        // total move (below directories still being walked too: the texts
        // hold the total). One layout change tells the view all of it, and
        // it asks again only for the rows it shows: a change of data per
        // directory kept a window of a million directories busy for seconds.
        ChangeLayout(
            [&] {
                tree_.SetMeasure(measure);
                ReorderLiveRows();
            },
            nullptr);
    }
    emit MeasureChanged();
}

void DirectoryTreeModel::SetOverlay(const TreeOverlay* overlay) {
    if (overlay == overlay_) return;
    if (OverlayOrdered()) SetOverlayOrder(false);
    SwapColumn([&] { overlay_ = overlay; });
    emit headerDataChanged(Qt::Horizontal, kShareColumn, kShareColumn);
}

void DirectoryTreeModel::SetDuplicated(const TreeOverlay* column) {
    if (column == duplicated_) return;
    if (DuplicatedOrdered()) SetDuplicatedOrder(false);
    SwapColumn([&] { duplicated_ = column; });
    emit DuplicatedChanged();
}

void DirectoryTreeModel::SwapColumn(const std::function<void()>& change) {
    if (rows_.empty()) {
        change();
    } else {
        // Every row's cell in the column changed. One layout change, as for
        // the measure: the view asks again for the rows it shows only, where
        // a change of data per known directory cost a signal for each.
        ChangeLayout(change, nullptr);
    }
}

void DirectoryTreeModel::SetOverlayOrder(bool on) {
    if (on) {
        SetOrderer(overlay_);
    } else if (OverlayOrdered()) {
        SetOrderer(nullptr);
    }
}

void DirectoryTreeModel::SetDuplicatedOrder(bool on) {
    if (on) {
        SetOrderer(duplicated_);
    } else if (DuplicatedOrdered()) {
        SetOrderer(nullptr);
    }
}

void DirectoryTreeModel::SetOrderer(const TreeOverlay* by) {
    const bool on = by != nullptr;
    if (on == overlayOrdered_ && by == orderer_) return;
    auto change = [&] {
        overlayOrdered_ = on;
        orderer_ = by;
        overlayChildren_.assign(on ? tree_.Size() : 0, {});
        overlayRow_.assign(on ? tree_.Size() : 0, 0);
    };
    if (rows_.empty()) {
        change();
        return;
    }
    ChangeLayout(change, nullptr);
}

void DirectoryTreeModel::ReplaceSubtree(NodeId node, const DirectoryTree& fresh) {
    if (!Known(node) || !tree_.IsFinished(node) || fresh.Empty() || !fresh.IsFinished(0)) return;
    // The overlay's order was made for the nodes being replaced.
    SetOrderer(nullptr);
    const int oldRows = static_cast<int>(rows_[node]);
    if (oldRows > 0) {
        beginRemoveRows(IndexOf(node), 0, oldRows - 1);
        tree_.DetachChildren(node);
        for (std::size_t n = 0; n < rows_.size(); ++n) {
            if (tree_.IsDetached(static_cast<NodeId>(n))) rows_[n] = kNotShown;
        }
        rows_[node] = 0;
        endRemoveRows();
    }
    // The new nodes come in ascending ids, parents first, as in a run.
    const std::size_t first = tree_.Size();
    tree_.AttachChildren(node, fresh);
    rows_.resize(tree_.Size(), kNotShown);
    if (first < tree_.Size()) AnnounceRows(node);
    for (std::size_t n = first; n < tree_.Size(); ++n) AnnounceRows(static_cast<NodeId>(n));

    node = PackStore(node);
    // Its children are all new rows; the shares of its siblings and theirs
    // above changed with the totals.
    TotalsChangedUpFrom(node, false);
}

bool DirectoryTreeModel::RemoveSubtree(NodeId node) {
    // The root finishes last: with it the walk is over, as DetachNode wants.
    if (!Known(node) || tree_.Parent(node) == kNoNode || !tree_.IsFinished(node) ||
        !tree_.IsFinished(tree_.Root())) {
        return false;
    }
    SetOrderer(nullptr);
    const NodeId parent = tree_.Parent(node);
    const int row = RowOf(node);
    beginRemoveRows(IndexOf(parent), row, row);
    tree_.DetachNode(node);
    for (std::size_t n = 0; n < rows_.size(); ++n) {
        if (tree_.IsDetached(static_cast<NodeId>(n))) rows_[n] = kNotShown;
    }
    --rows_[parent];
    endRemoveRows();
    TotalsChangedUpFrom(PackStore(parent), true);
    return true;
}

NodeId DirectoryTreeModel::PackStore(NodeId changed) {
    // Packing the store renumbers nodes; the totals above may reorder them.
    std::vector<NodeId> ids;
    ChangeLayout(
        [&] {
            ids = tree_.Compact();
            std::vector<std::uint32_t> rows(tree_.Size(), kNotShown);
            for (std::size_t n = 0; n < ids.size(); ++n) {
                if (ids[n] != kNoNode) rows[ids[n]] = rows_[n];
            }
            rows_.swap(rows);
            changed = ids[changed];
            tree_.ReorderAncestors(changed);
        },
        &ids);
    emit NodesRenumbered(ids);
    return changed;
}

void DirectoryTreeModel::TotalsChangedUpFrom(NodeId node, bool ownChildren) {
    for (NodeId n = node; n != kNoNode; n = tree_.Parent(n)) {
        const QModelIndex i = IndexOf(n);
        emit dataChanged(i, i.siblingAtColumn(kTreeColumnCount - 1));
        const int rows = static_cast<int>(tree_.ChildCount(n));
        if ((n != node || ownChildren) && rows > 0) {
            emit dataChanged(index(0, kShareColumn, i), index(rows - 1, kShareColumn, i));
        }
    }
}

}  // namespace tolvane::ui
