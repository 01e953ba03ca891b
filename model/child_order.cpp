// The tree's children in the order a user asked for. Sorting a range of ids
// in place, with the run's order kept as a row per node, costs no memory per
// order and brings the run's order back in one pass, without comparing texts.
#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "model/directory_tree.h"

namespace tolvane {
namespace {

// Past this many siblings a comparison sort spends most of its time in
// mispredicted branches on random totals; a radix sort has no branches.
constexpr std::ptrdiff_t kRadixThreshold = 2048;

struct Keyed {
    std::uint64_t key;
    NodeId node;
};

// Stable least-significant-digit radix sort by key, a byte per pass; passes
// where every key has the same byte are skipped.
void RadixSort(std::vector<Keyed>& items) {
    std::vector<Keyed> spare(items.size());
    for (unsigned shift = 0; shift < 64; shift += 8) {
        std::array<std::size_t, 257> offsets{};
        for (const Keyed& k : items) ++offsets[((k.key >> shift) & 0xff) + 1];
        if (std::any_of(offsets.begin() + 1, offsets.end(),
                        [&](std::size_t c) { return c == items.size(); })) {
            continue;
        }
        for (std::size_t d = 1; d < offsets.size(); ++d) offsets[d] += offsets[d - 1];
        for (const Keyed& k : items) spare[offsets[(k.key >> shift) & 0xff]++] = k;
        items.swap(spare);
    }
}

}  // namespace

std::uint64_t DirectoryTree::OrderValue(NodeId node) const {
    switch (key_) {
        case OrderKey::kTotal:
            break;
        case OrderKey::kFiles:
            return files_[node];
        case OrderKey::kSubdirectories:
            return subdirs_[node];
        case OrderKey::kNewest:
            // Signed seconds to unsigned in the same order: the sign bit flipped.
            return static_cast<std::uint64_t>(newest_[node]) ^ (std::uint64_t{1} << 63);
    }
    return Shown(node);
}

void DirectoryTree::OrderRange(NodeId* begin, NodeId* end) const {
    if (end - begin < 2) return;
    switch (order_) {
        case ChildOrder::kRun:
            std::sort(begin, end, [&](NodeId a, NodeId b) { return runRow_[a] < runRow_[b]; });
            break;
        // Equal totals keep the run's order, so a toggle never shuffles them.
        case ChildOrder::kLargestFirst:
        case ChildOrder::kSmallestFirst:
            if (end - begin >= kRadixThreshold) {
                // The run's order first, then a stable sort by total.
                const bool largest = order_ == ChildOrder::kLargestFirst;
                std::vector<Keyed> items(static_cast<std::size_t>(end - begin));
                for (const NodeId* n = begin; n != end; ++n) {
                    items[runRow_[*n]] = {largest ? ~OrderValue(*n) : OrderValue(*n), *n};
                }
                RadixSort(items);
                for (std::size_t i = 0; i < items.size(); ++i) begin[i] = items[i].node;
                break;
            }
            // By the total shown (length of files or space on disk), or the
            // key chosen.
            if (order_ == ChildOrder::kSmallestFirst) {
                std::sort(begin, end, [&](NodeId a, NodeId b) {
                    const std::uint64_t va = OrderValue(a), vb = OrderValue(b);
                    return va != vb ? va < vb : runRow_[a] < runRow_[b];
                });
                break;
            }
            std::sort(begin, end, [&](NodeId a, NodeId b) {
                const std::uint64_t va = OrderValue(a), vb = OrderValue(b);
                return va != vb ? va > vb : runRow_[a] < runRow_[b];
            });
            break;
    }
}

bool DirectoryTree::ComesBefore(NodeId a, NodeId b) const {
    if (order_ != ChildOrder::kRun && OrderValue(a) != OrderValue(b)) {
        return order_ == ChildOrder::kLargestFirst ? OrderValue(a) > OrderValue(b)
                                                   : OrderValue(a) < OrderValue(b);
    }
    // The run's order: by text when it sorts (FinishNode's stable sort of
    // the children as found), as found otherwise; found is ascending ids.
    if (sortedRun_) {
        const std::string ta = Text(a);
        const std::string tb = Text(b);
        if (NaturalLess(ta, tb)) return true;
        if (NaturalLess(tb, ta)) return false;
    }
    return a < b;
}

void DirectoryTree::OrderSiblings(std::vector<NodeId>& kids) const {
    std::sort(kids.begin(), kids.end());
    if (sortedRun_) SortByText(kids);
    if (order_ == ChildOrder::kRun) return;
    const bool largest = order_ == ChildOrder::kLargestFirst;
    std::stable_sort(kids.begin(), kids.end(), [&](NodeId a, NodeId b) {
        return largest ? OrderValue(a) > OrderValue(b) : OrderValue(a) < OrderValue(b);
    });
}

void DirectoryTree::ReorderChildren(NodeId node) const {
    flags_[node] = static_cast<std::uint8_t>(flags_[node] & ~kOrderPending);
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

void DirectoryTree::SetChildOrder(ChildOrder order, OrderKey key) {
    if (order == ChildOrder::kRun) key = key_;  // the run's order compares nothing
    if (order == order_ && key == key_) return;
    order_ = order;
    key_ = key;
    MarkOrdersPending();
}

void DirectoryTree::SetMeasure(Measure measure) {
    if (measure == measure_) return;
    measure_ = measure;
    if (order_ != ChildOrder::kRun && key_ == OrderKey::kTotal) MarkOrdersPending();
}

void DirectoryTree::MarkOrdersPending() {
    for (NodeId node = 0; node < parent_.size(); ++node) {
        if (childCount_[node] > 1 && IsFinished(node) && !IsDetached(node)) {
            flags_[node] |= kOrderPending;
        }
    }
}

}  // namespace tolvane
