// The tree of directories a run builds, held flat: one row per directory in a
// handful of arrays, names in one buffer, children as index ranges. A node
// object per directory would cost several times the memory on a million
// directories. Texts and tags are made on demand, never stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_time.h"
#include "format/numeric_pattern.h"
#include "model/size_unit.h"

namespace tolvane {

using NodeId = std::uint32_t;
inline constexpr NodeId kNoNode = 0xffffffffu;

// "X" then the slot number with one leading space: "X 1" is the root.
std::string NodeKey(std::uint64_t slot);

// Told about every change, so a view can batch its own updates.
class TreeListener {
  public:
    virtual ~TreeListener() = default;
    virtual void TreeReset() = 0;
    virtual void NodeAdded(NodeId node) = 0;
    // The node's text gained its value; its children may have been reordered.
    virtual void NodeFinished(NodeId node) = 0;
    virtual void NodeExpanded(NodeId node) = 0;
};

// The order in which every directory's children are shown: the run's own
// (found, or sorted by text when the run sorted), or by a value (OrderKey),
// largest first or smallest first.
enum class ChildOrder : std::uint8_t { kRun, kLargestFirst, kSmallestFirst };
// The value an order other than the run's compares: the total shown, the
// files or the directories below (all levels), or the newest modification
// below (largest first is newest first; unknown times count as the oldest).
enum class OrderKey : std::uint8_t { kTotal, kFiles, kSubdirectories, kNewest };

// Why a directory's total may be less than what lies below it on the disk.
namespace node_marks {
inline constexpr std::uint8_t kUnreadable = 8;   // could not be opened or read
inline constexpr std::uint8_t kMountPoint = 16;  // another file system: not entered
inline constexpr std::uint8_t kHoldsLinks = 32;  // holds links, counted but not followed
inline constexpr std::uint8_t kAll = kUnreadable | kMountPoint | kHoldsLinks;
}  // namespace node_marks

// The order of sorted children: case-insensitive, digit runs by their value,
// and byte order to break ties, so "dir2" comes before "dir10".
bool NaturalLess(std::string_view a, std::string_view b);
// Appends to `out` a key of `name` whose byte order is NaturalLess's order
// up to its tie-break: for sorting many names, each made once instead of
// both names being walked at every comparison. Equal keys: compare bytes.
void AppendNaturalKey(std::string& out, std::string_view name);
// The first sixteen bytes of that key (zeros past its end) as two numbers
// whose order is the bytes' order, made without a buffer: most comparisons
// of a million names end in them. Equal prefixes: compare with NaturalLess.
struct NaturalPrefix {
    std::uint64_t high, low;
};
NaturalPrefix NaturalKeyPrefix(std::string_view name);

class DirectoryTree {
  public:
    void SetListener(TreeListener* listener) { listener_ = listener; }
    void SetSeparators(NumberSeparators seps) { seps_ = std::move(seps); }

    void Reset();
    // Becomes `fresh`, a finished walk, whole (a scan read into a store of
    // its own, so a bad one never touched this tree): the listener stays
    // and hears one reset, then the expansions `fresh` holds; the chosen
    // order stays too. `fresh` is left empty.
    void Adopt(DirectoryTree&& fresh);
    void AddRoot(std::string_view rootPath);
    // Nodes arrive in the walk's discovery order: `slot` is always the next
    // slot, and its parent is still open.
    // A node's path is its parent's and its name (Tag): none is kept.
    void AddChild(std::uint64_t parentSlot, std::uint64_t slot, std::string_view name);
    // `files`: the files anywhere below the directory, for a tooltip.
    void FinishNode(std::uint64_t slot, std::uint64_t bytes, SizeUnit unit, bool sorted,
                    bool expand, std::uint64_t files = 0);
    void ExpandRoot();
    // The space the directory's files take on disk; set before FinishNode.
    void SetAllocated(std::uint64_t slot, std::uint64_t allocated) {
        allocated_[FromSlot(slot)] = allocated;
    }
    // The newest modification among the directory's own files (kUnknownTime
    // when it has none, or none could be read); set before FinishNode, which
    // rolls it up with the children's.
    void SetOwnNewest(std::uint64_t slot, FileTime newest) { ownNewest_[FromSlot(slot)] = newest; }
    // Which of the two totals the texts show and the orders by size follow.
    // Switching reorders children ordered by size (the run's order stays:
    // siblings never share a name, and the name sorts first).
    void SetMeasure(Measure measure);
    Measure ShownMeasure() const { return measure_; }
    // What the walk learnt about a directory when it read it (node_marks).
    void MarkNode(std::uint64_t slot, std::uint8_t marks);

    // Reorders the children of every finished directory; directories that
    // finish later are ordered the same way. Kept across Reset. A directory's
    // children are sorted when they are first asked for, so a view pays for
    // the directories it shows, not for the million it does not.
    void SetChildOrder(ChildOrder order, OrderKey key = OrderKey::kTotal);
    ChildOrder Order() const { return order_; }
    // What the order compares; meaningless under the run's order.
    OrderKey OrderedBy() const { return key_; }
    // Whether the run sorts each directory's children by text when it
    // finishes (the `sorted` it passes to FinishNode); kept across Reset.
    void SetSortedRun(bool sorted) { sortedRun_ = sorted; }
    // Whether finished sibling `a` comes before `b` in the order their
    // parent will have once it finishes (the chosen order; the run's own
    // between equal totals), so a view can place a directory where it ends
    // while its parent is still being walked.
    bool ComesBefore(NodeId a, NodeId b) const;
    // Puts finished siblings into that order, each text made once.
    void OrderSiblings(std::vector<NodeId>& kids) const;

    // Walking one directory again, in steps a view can announce one by one
    // (the tree must not be in a walk):
    // 1. the node's children and everything below them are taken out;
    void DetachChildren(NodeId node);
    // 2. `fresh`, a finished walk of the same directory, gives the node its
    //    new children (added at the end of the store), total, file count and
    //    marks, and every directory above it is corrected by the difference;
    void AttachChildren(NodeId node, const DirectoryTree& fresh);
    // 3. the store is packed again; returns each old id's new id (kNoNode
    //    for a node taken out). Then every directory above `node` has its
    //    children reordered as the run or the chosen order wants.
    std::vector<NodeId> Compact();
    void ReorderAncestors(NodeId node);
    // All of the above at once.
    void ReplaceSubtree(NodeId node, const DirectoryTree& fresh);

    // A directory walked again that no longer exists, in the same steps:
    // 1. the node and everything below it leave its parent's children, and
    //    every directory above loses what it counted of them (both sizes,
    //    files, subdirectories, and the newest, taken again from what is
    //    left); false, and nothing changed, for the root (a tree keeps one),
    //    a node not yet finished, or a tree in a walk;
    bool DetachNode(NodeId node);
    // 2. Compact(), then ReorderAncestors(the parent's new id).
    // All at once; false as DetachNode.
    bool RemoveSubtree(NodeId node);

    std::size_t Size() const { return parent_.size(); }
    bool Empty() const { return parent_.empty(); }
    NodeId Root() const { return Empty() ? kNoNode : 0; }
    std::optional<NodeId> Find(std::string_view key) const;
    static NodeId FromSlot(std::uint64_t slot) { return static_cast<NodeId>(slot - 1); }
    static std::uint64_t SlotOf(NodeId node) { return static_cast<std::uint64_t>(node) + 1; }

    std::string_view Name(NodeId node) const;
    std::string Text(NodeId node) const;
    std::string Tag(NodeId node) const;
    NodeId Parent(NodeId node) const { return parent_[node]; }
    std::size_t ChildCount(NodeId node) const;
    NodeId Child(NodeId node, std::size_t row) const;
    std::size_t Row(NodeId node) const {
        if (parent_[node] != kNoNode) EnsureOrdered(parent_[node]);
        return row_[node];
    }
    bool IsFinished(NodeId node) const { return flags_[node] & kFinished; }
    bool IsSorted(NodeId node) const { return flags_[node] & kSorted; }
    bool IsExpanded(NodeId node) const { return flags_[node] & kExpanded; }
    std::uint64_t Bytes(NodeId node) const { return bytes_[node]; }
    std::uint64_t Allocated(NodeId node) const { return allocated_[node]; }
    // The total the texts show.
    std::uint64_t Shown(NodeId node) const {
        return measure_ == Measure::kAllocated ? allocated_[node] : bytes_[node];
    }
    std::uint64_t Files(NodeId node) const { return files_[node]; }
    // Once finished: the newest modification of any file below the node, all
    // levels (kUnknownTime when none is known), and the number of
    // directories below it, all levels.
    FileTime Newest(NodeId node) const { return newest_[node]; }
    // A count of nodes, so 32 bits hold it as they hold every node's id.
    std::uint32_t Subdirectories(NodeId node) const { return subdirs_[node]; }
    std::uint8_t Marks(NodeId node) const { return flags_[node] & node_marks::kAll; }
    bool IsDetached(NodeId node) const { return flags_[node] & kDetached; }
    // Directories anywhere below the node (it walks them: for a tooltip).
    std::uint64_t Descendants(NodeId node) const;
    // The node's row in the run's own order.
    std::size_t RunRow(NodeId node) const { return runRow_[node]; }
    SizeUnit Unit() const { return unit_; }

    // Bytes held by the store, for the benchmark.
    std::size_t MemoryBytes() const;

  private:
    enum : std::uint8_t {
        kFinished = 1,
        kSorted = 2,
        kExpanded = 4,
        kDetached = 64,
        kOrderPending = 128,  // the children still wait for the chosen order
    };

    std::string FormattedValue(NodeId node) const;
    // The newest of the node's own files and its children's newest, and the
    // directories below it, from its finished children.
    void RollUpChildren(NodeId node);
    std::size_t OpenDepth(NodeId node) const;
    void PushNode(NodeId parent, std::uint32_t row);
    // The node's value under the chosen key, as an unsigned number that
    // orders as the value does.
    std::uint64_t OrderValue(NodeId node) const;
    // Puts `kids` (the run's order) into the chosen order.
    void OrderRange(NodeId* begin, NodeId* end) const;
    void SortByText(std::vector<NodeId>& kids) const;
    void ReorderChildren(NodeId node) const;
    // Every finished directory's children to be put in the order when next
    // asked for.
    void MarkOrdersPending();
    void EnsureOrdered(NodeId node) const {
        if (flags_[node] & kOrderPending) ReorderChildren(node);
    }

    // Per node.
    std::vector<NodeId> parent_;
    std::vector<std::uint64_t> nameOffset_;
    std::vector<std::uint16_t> nameLength_;
    // Sorting on first use changes the order, never the tree: mutable.
    mutable std::vector<std::uint8_t> flags_;
    std::vector<std::uint64_t> bytes_;
    std::vector<std::uint64_t> allocated_;
    std::vector<std::uint64_t> files_;
    std::vector<FileTime> ownNewest_;
    std::vector<FileTime> newest_;
    std::vector<std::uint32_t> subdirs_;
    std::vector<std::uint32_t> childBegin_;  // into children_, once finished
    std::vector<std::uint32_t> childCount_;
    mutable std::vector<std::uint32_t> row_;  // in the order shown
    std::vector<std::uint32_t> runRow_;       // in the run's order
    // Finished nodes' children, each range in display order.
    mutable std::vector<NodeId> children_;
    std::string names_;
    std::string rootName_;

    // The open nodes (the walk's current path) and the children found so far
    // for each; memory follows the depth, not the tree.
    std::vector<NodeId> open_;
    std::vector<std::vector<NodeId>> pending_;

    SizeUnit unit_;
    Measure measure_ = Measure::kLength;
    ChildOrder order_ = ChildOrder::kRun;
    OrderKey key_ = OrderKey::kTotal;
    bool sortedRun_ = false;
    NumberSeparators seps_;
    TreeListener* listener_ = nullptr;
};

}  // namespace tolvane
