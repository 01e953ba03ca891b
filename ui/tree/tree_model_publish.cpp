// The model's side of a run: new rows told to the view in batches, each
// where the run will leave it, so that no directory's rows are reordered
// when it finishes (see tree_model.h).
#include <QtGlobal>
#include <algorithm>
#include <cstddef>

#include "ui/tree/tree_columns.h"
#include "ui/tree/tree_model.h"

namespace tolvane::ui {

const DirectoryTreeModel::LiveRows* DirectoryTreeModel::LiveOf(NodeId parent) const {
    auto it = std::lower_bound(live_.begin(), live_.end(), parent,
                               [](const LiveRows& l, NodeId n) { return l.parent < n; });
    return it != live_.end() && it->parent == parent ? &*it : nullptr;
}

DirectoryTreeModel::LiveRows& DirectoryTreeModel::MakeLive(NodeId parent) {
    auto it = std::lower_bound(live_.begin(), live_.end(), parent,
                               [](const LiveRows& l, NodeId n) { return l.parent < n; });
    if (it != live_.end() && it->parent == parent) return *it;
    LiveRows fresh;
    fresh.parent = parent;
    return *live_.insert(it, std::move(fresh));
}

void DirectoryTreeModel::AnnounceRows(NodeId parent) {
    const auto count = static_cast<std::uint32_t>(tree_.ChildCount(parent));
    const std::uint32_t first = rows_[parent];
    if (count <= first) return;
    beginInsertRows(IndexOf(parent), static_cast<int>(first), static_cast<int>(count - 1));
    for (std::uint32_t r = first; r < count; ++r) rows_[ChildAt(parent, static_cast<int>(r))] = 0;
    rows_[parent] = count;
    endInsertRows();
}

void DirectoryTreeModel::MoveFinishedReadingRows(LiveRows& live) {
    const QModelIndex parent = IndexOf(live.parent);
    for (std::size_t r = live.Count() - live.reading; r < live.Count(); ++r) {
        const NodeId node = live.rows[r];
        if (!tree_.IsFinished(node)) continue;
        const std::size_t placed = live.Count() - live.reading;
        const auto to = static_cast<std::size_t>(
            std::lower_bound(live.rows.begin(),
                             live.rows.begin() + static_cast<std::ptrdiff_t>(placed), node,
                             [&](NodeId a, NodeId b) { return tree_.ComesBefore(a, b); }) -
            live.rows.begin());
        // Rows still being read between the last placed one and this one
        // stay behind it, in the order found.
        if (to == r) {
            --live.reading;
            continue;
        }
        beginMoveRows(parent, static_cast<int>(r), static_cast<int>(r), parent,
                      static_cast<int>(to));
        std::rotate(live.rows.begin() + static_cast<std::ptrdiff_t>(to),
                    live.rows.begin() + static_cast<std::ptrdiff_t>(r),
                    live.rows.begin() + static_cast<std::ptrdiff_t>(r) + 1);
        --live.reading;
        endMoveRows();
    }
}

void DirectoryTreeModel::InsertFinishedRows(LiveRows& live, std::vector<NodeId>& fresh) {
    tree_.OrderSiblings(fresh);
    const std::size_t placed = live.Count() - live.reading;
    // Each new row's place among the placed ones; the new rows are in order,
    // so each search starts where the last one ended.
    std::vector<std::size_t> at(fresh.size());
    std::size_t from = 0;
    for (std::size_t j = 0; j < fresh.size(); ++j) {
        std::size_t hi = placed;
        while (from < hi) {
            const std::size_t mid = from + (hi - from) / 2;
            if (tree_.ComesBefore(live.rows[mid], fresh[j])) {
                from = mid + 1;
            } else {
                hi = mid;
            }
        }
        at[j] = from;
    }
    // The gap opens before the rows being read; each run of new rows that
    // share a place is inserted from the last one back, the rows after it
    // moved past the gap once, so a batch costs the rows once, not once per
    // insertion.
    const std::size_t old = live.rows.size();
    live.rows.resize(old + fresh.size());
    std::move_backward(live.rows.begin() + static_cast<std::ptrdiff_t>(placed),
                       live.rows.begin() + static_cast<std::ptrdiff_t>(old), live.rows.end());
    live.gapStart = placed;
    live.gapLength = fresh.size();
    const QModelIndex parent = IndexOf(live.parent);
    for (std::size_t end = fresh.size(); end > 0;) {
        std::size_t first = end - 1;
        const std::size_t pos = at[first];
        while (first > 0 && at[first - 1] == pos) --first;
        std::move_backward(
            live.rows.begin() + static_cast<std::ptrdiff_t>(pos),
            live.rows.begin() + static_cast<std::ptrdiff_t>(live.gapStart),
            live.rows.begin() + static_cast<std::ptrdiff_t>(live.gapStart + live.gapLength));
        live.gapStart = pos;
        const std::size_t n = end - first;
        beginInsertRows(parent, static_cast<int>(pos), static_cast<int>(pos + n - 1));
        std::copy(fresh.begin() + static_cast<std::ptrdiff_t>(first),
                  fresh.begin() + static_cast<std::ptrdiff_t>(end),
                  live.rows.begin() + static_cast<std::ptrdiff_t>(pos + live.gapLength - n));
        live.gapLength -= n;
        for (std::size_t j = first; j < end; ++j) rows_[fresh[j]] = 0;
        rows_[live.parent] += static_cast<std::uint32_t>(n);
        endInsertRows();
        end = first;
    }
    live.gapStart = 0;
}

void DirectoryTreeModel::UpdateRows(NodeId parent) {
    const bool finished = tree_.IsFinished(parent);
    if (finished && LiveOf(parent) == nullptr) {
        // Finished before the view knew any of its rows: all of them, in
        // the tree's order.
        AnnounceRows(parent);
        return;
    }
    std::vector<NodeId> fresh, reading;
    const std::size_t count = tree_.ChildCount(parent);
    if (count > rows_[parent]) {
        for (std::size_t r = 0; r < count; ++r) {
            const NodeId c = tree_.Child(parent, r);
            if (rows_[c] == kNotShown) (tree_.IsFinished(c) ? fresh : reading).push_back(c);
        }
    }
    const LiveRows* known = LiveOf(parent);
    if (fresh.empty() && reading.empty() && (known == nullptr || known->reading == 0) &&
        !finished) {
        return;
    }
    LiveRows& live = MakeLive(parent);
    MoveFinishedReadingRows(live);
    if (!fresh.empty()) InsertFinishedRows(live, fresh);
    if (!reading.empty()) {
        const std::size_t first = live.Count();
        beginInsertRows(IndexOf(parent), static_cast<int>(first),
                        static_cast<int>(first + reading.size() - 1));
        live.rows.insert(live.rows.end(), reading.begin(), reading.end());
        live.reading += reading.size();
        for (NodeId c : reading) rows_[c] = 0;
        rows_[parent] += static_cast<std::uint32_t>(reading.size());
        endInsertRows();
    }
    if (!finished) return;
    // Every row is placed: from now on the tree's order is the view's.
    std::vector<NodeId> rows;
    rows.swap(live.rows);
    live_.erase(live_.begin() + (&live - live_.data()));
    bool same = rows.size() == count;
    for (std::size_t r = 0; same && r < count; ++r) same = rows[r] == tree_.Child(parent, r);
    Q_ASSERT(same);
    // Were the two orders ever to differ, the view still learns the tree's.
    if (!same) ChangeLayout([] {}, nullptr);
}

void DirectoryTreeModel::ReorderLiveRows() {
    for (LiveRows& live : live_) {
        const std::size_t placed = live.Count() - live.reading;
        std::vector<NodeId> rows(live.rows.begin(),
                                 live.rows.begin() + static_cast<std::ptrdiff_t>(placed));
        tree_.OrderSiblings(rows);
        std::copy(rows.begin(), rows.end(), live.rows.begin());
    }
}

void DirectoryTreeModel::Publish(bool withExpansions) {
    const std::size_t before = rows_.size();
    rows_.resize(tree_.Size(), kNotShown);
    if (before == 0 && !tree_.Empty()) {
        beginInsertRows({}, 0, 0);
        rows_[0] = 0;
        endInsertRows();
    }
    // The directories whose rows may have changed: the parents of new nodes
    // and those still being walked. Parents come before their children
    // (ascending ids), so each is known to the view before its rows are.
    std::vector<NodeId> parents;
    for (std::size_t n = std::max<std::size_t>(before, 1); n < tree_.Size(); ++n) {
        const NodeId p = tree_.Parent(static_cast<NodeId>(n));
        if (parents.empty() || parents.back() != p) parents.push_back(p);
    }
    for (const LiveRows& live : live_) parents.push_back(live.parent);
    std::sort(parents.begin(), parents.end());
    parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
    for (NodeId p : parents) {
        if (Known(p)) UpdateRows(p);
    }
    // Finished nodes gained their value; their leaves can never have children.
    for (NodeId node : finished_) {
        const QModelIndex i = IndexOf(node);
        emit dataChanged(i, i.siblingAtColumn(kTreeColumnCount - 1));
        // The children's shares of this total show from now on.
        if (rows_[node] > 0) {
            emit dataChanged(index(0, kShareColumn, i),
                             index(static_cast<int>(rows_[node]) - 1, kShareColumn, i));
        }
    }
    finished_.clear();
    if (withExpansions && !toExpand_.empty()) {
        std::vector<NodeId> nodes;
        nodes.swap(toExpand_);
        emit ExpandRequested(nodes);
    }
}

}  // namespace tolvane::ui
