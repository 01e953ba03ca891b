// The tree's children in the order a user asked for. Sorting a range of ids
// in place, with the run's order kept as a row per node, costs no memory per
// order and brings the run's order back in one pass, without comparing texts.
#include <algorithm>

#include "outputs/directory_tree.h"

namespace tolvane {

void DirectoryTree::OrderRange(NodeId* begin, NodeId* end) const {
    if (end - begin < 2) return;
    switch (order_) {
        case ChildOrder::kRun:
            std::sort(begin, end, [&](NodeId a, NodeId b) { return runRow_[a] < runRow_[b]; });
            break;
        // Equal totals keep the run's order, so a toggle never shuffles them.
        case ChildOrder::kLargestFirst:
            std::sort(begin, end, [&](NodeId a, NodeId b) {
                return bytes_[a] != bytes_[b] ? bytes_[a] > bytes_[b] : runRow_[a] < runRow_[b];
            });
            break;
        case ChildOrder::kSmallestFirst:
            std::sort(begin, end, [&](NodeId a, NodeId b) {
                return bytes_[a] != bytes_[b] ? bytes_[a] < bytes_[b] : runRow_[a] < runRow_[b];
            });
            break;
    }
}

void DirectoryTree::ReorderChildren(NodeId node) {
    const std::uint32_t count = childCount_[node];
    if (!IsFinished(node) || count < 2) return;
    NodeId* begin = children_.data() + childBegin_[node];
    if (order_ == ChildOrder::kRun) {
        // Every row of the run's order is taken exactly once: a scatter.
        std::vector<NodeId> run(count);
        for (std::uint32_t i = 0; i < count; ++i) run[runRow_[begin[i]]] = begin[i];
        std::copy(run.begin(), run.end(), begin);
    } else {
        OrderRange(begin, begin + count);
    }
    for (std::uint32_t i = 0; i < count; ++i) row_[begin[i]] = i;
}

void DirectoryTree::SetChildOrder(ChildOrder order) {
    if (order == order_) return;
    order_ = order;
    for (NodeId node = 0; node < parent_.size(); ++node) {
        if (!IsDetached(node)) ReorderChildren(node);
    }
}

}  // namespace tolvane
