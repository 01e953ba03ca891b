// Walking one directory again: its old subtree leaves the store, the fresh
// walk's nodes join it, and the totals above it move by the difference, so
// the rest of the tree stays exactly as the run left it. A directory found
// gone leaves with its subtree, and the totals above lose what it held.
#include <algorithm>

#include "model/directory_tree.h"

namespace tolvane {

void DirectoryTree::DetachChildren(NodeId node) {
    if (node >= parent_.size() || !IsFinished(node) || !open_.empty()) return;
    std::vector<NodeId> stack{node};
    while (!stack.empty()) {
        const NodeId n = stack.back();
        stack.pop_back();
        for (std::uint32_t r = 0; r < childCount_[n]; ++r) {
            const NodeId c = children_[childBegin_[n] + r];
            flags_[c] |= kDetached;
            stack.push_back(c);
        }
    }
    childCount_[node] = 0;
}

bool DirectoryTree::DetachNode(NodeId node) {
    if (node >= parent_.size() || parent_[node] == kNoNode || !IsFinished(node) ||
        IsDetached(node) || !open_.empty()) {
        return false;
    }
    const NodeId parent = parent_[node];
    EnsureOrdered(parent);
    DetachChildren(node);
    flags_[node] |= kDetached;
    // The siblings after it move up a row, in the order shown and the run's.
    const std::uint32_t begin = childBegin_[parent], count = childCount_[parent];
    NodeId* kids = children_.data() + begin;
    std::copy(kids + row_[node] + 1, kids + count, kids + row_[node]);
    childCount_[parent] = count - 1;
    for (std::uint32_t r = 0; r + 1 < count; ++r) {
        const NodeId c = kids[r];
        row_[c] = r;
        if (runRow_[c] > runRow_[node]) --runRow_[c];
    }
    for (NodeId a = parent; a != kNoNode; a = parent_[a]) {
        bytes_[a] -= bytes_[node];
        allocated_[a] -= allocated_[node];
        files_[a] -= files_[node];
        RollUpChildren(a);
    }
    return true;
}

bool DirectoryTree::RemoveSubtree(NodeId node) {
    if (!DetachNode(node)) return false;
    const NodeId parent = parent_[node];
    const std::vector<NodeId> map = Compact();
    ReorderAncestors(map[parent]);
    return true;
}

void DirectoryTree::AttachChildren(NodeId node, const DirectoryTree& fresh) {
    if (node >= parent_.size() || !IsFinished(node) || !open_.empty() || fresh.Empty() ||
        !fresh.IsFinished(0)) {
        return;
    }
    // Fresh node f (the root excepted) becomes base + f - 1.
    const auto base = static_cast<NodeId>(parent_.size());
    auto mapped = [&](NodeId f) { return f == 0 ? node : base + f - 1; };
    for (NodeId f = 1; f < fresh.Size(); ++f) {
        PushNode(mapped(fresh.parent_[f]), fresh.row_[f]);
        runRow_.back() = fresh.runRow_[f];
        const std::string_view name = fresh.Name(f);
        nameLength_.back() = static_cast<std::uint16_t>(name.size());
        names_.append(name);
        flags_.back() = fresh.flags_[f] & ~(kDetached | kOrderPending);
        bytes_.back() = fresh.bytes_[f];
        allocated_.back() = fresh.allocated_[f];
        files_.back() = fresh.files_[f];
        ownNewest_.back() = fresh.ownNewest_[f];
        newest_.back() = fresh.newest_[f];
        subdirs_.back() = fresh.subdirs_[f];
    }
    for (NodeId f = 0; f < fresh.Size(); ++f) {
        const NodeId n = mapped(f);
        const std::uint32_t count = fresh.childCount_[f];
        childBegin_[n] = static_cast<std::uint32_t>(children_.size());
        childCount_[n] = count;
        children_.resize(children_.size() + count);
        // In the run's order first, then in the one the user chose.
        for (std::uint32_t r = 0; r < count; ++r) {
            const NodeId c = fresh.children_[fresh.childBegin_[f] + r];
            children_[childBegin_[n] + fresh.runRow_[c]] = mapped(c);
        }
        for (std::uint32_t r = 0; r < count; ++r) row_[children_[childBegin_[n] + r]] = r;
        if (order_ != ChildOrder::kRun) ReorderChildren(n);
    }
    // Unsigned arithmetic wraps, so one formula serves growth and shrinkage.
    const std::uint64_t oldBytes = bytes_[node], oldFiles = files_[node];
    const std::uint64_t oldAllocated = allocated_[node];
    ownNewest_[node] = fresh.ownNewest_[0];
    for (NodeId a = node; a != kNoNode; a = parent_[a]) {
        bytes_[a] = bytes_[a] - oldBytes + fresh.bytes_[0];
        allocated_[a] = allocated_[a] - oldAllocated + fresh.allocated_[0];
        files_[a] = files_[a] - oldFiles + fresh.files_[0];
        // The newest may have gone with the old subtree: taken again from
        // each directory's own files and children.
        RollUpChildren(a);
    }
    flags_[node] = static_cast<std::uint8_t>((flags_[node] & ~node_marks::kAll) | fresh.Marks(0));
}

std::vector<NodeId> DirectoryTree::Compact() {
    std::vector<NodeId> map(parent_.size(), kNoNode);
    NodeId kept = 0;
    for (NodeId n = 0; n < parent_.size(); ++n) {
        if (!IsDetached(n)) map[n] = kept++;
    }
    if (kept == parent_.size()) return map;
    std::string names;
    names.reserve(names_.size());
    std::vector<NodeId> children;
    children.reserve(kept);
    for (NodeId n = 0; n < parent_.size(); ++n) {
        const NodeId to = map[n];
        if (to == kNoNode) continue;
        parent_[to] = parent_[n] == kNoNode ? kNoNode : map[parent_[n]];
        const std::uint64_t offset = names.size();
        names.append(std::string_view(names_).substr(nameOffset_[n], nameLength_[n]));
        nameOffset_[to] = offset;
        nameLength_[to] = nameLength_[n];
        flags_[to] = flags_[n];
        bytes_[to] = bytes_[n];
        allocated_[to] = allocated_[n];
        files_[to] = files_[n];
        ownNewest_[to] = ownNewest_[n];
        newest_[to] = newest_[n];
        subdirs_[to] = subdirs_[n];
        row_[to] = row_[n];
        runRow_[to] = runRow_[n];
        const std::uint32_t begin = childBegin_[n], count = childCount_[n];
        childBegin_[to] = static_cast<std::uint32_t>(children.size());
        childCount_[to] = count;
        for (std::uint32_t r = 0; r < count; ++r) children.push_back(map[children_[begin + r]]);
    }
    for (auto* v : {&parent_, &childBegin_, &childCount_, &row_, &runRow_}) v->resize(kept);
    nameOffset_.resize(kept);
    nameLength_.resize(kept);
    flags_.resize(kept);
    bytes_.resize(kept);
    allocated_.resize(kept);
    files_.resize(kept);
    ownNewest_.resize(kept);
    newest_.resize(kept);
    subdirs_.resize(kept);
    names_.swap(names);
    children_.swap(children);
    return map;
}

void DirectoryTree::ReorderAncestors(NodeId node) {
    for (NodeId a = parent_[node]; a != kNoNode; a = parent_[a]) {
        if (IsSorted(a)) {
            // The run ordered these children by their text, which holds the
            // total that just changed.
            const std::uint32_t count = childCount_[a];
            std::vector<NodeId> kids(count);
            for (std::uint32_t r = 0; r < count; ++r) {
                const NodeId c = children_[childBegin_[a] + r];
                kids[runRow_[c]] = c;
            }
            SortByText(kids);
            for (std::uint32_t r = 0; r < count; ++r) runRow_[kids[r]] = r;
            std::copy(kids.begin(), kids.end(), children_.begin() + childBegin_[a]);
            for (std::uint32_t r = 0; r < count; ++r) row_[kids[r]] = r;
        }
        ReorderChildren(a);
    }
}

void DirectoryTree::ReplaceSubtree(NodeId node, const DirectoryTree& fresh) {
    DetachChildren(node);
    AttachChildren(node, fresh);
    const std::vector<NodeId> map = Compact();
    ReorderAncestors(map[node]);
}

}  // namespace tolvane
