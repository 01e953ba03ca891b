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

#include "format/numeric_pattern.h"
#include "outputs/size_unit.h"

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

// The order of sorted children: case-insensitive, digit runs by their value,
// and byte order to break ties, so "dir2" comes before "dir10".
bool NaturalLess(std::string_view a, std::string_view b);

class DirectoryTree {
  public:
    void SetListener(TreeListener* listener) { listener_ = listener; }
    void SetSeparators(NumberSeparators seps) { seps_ = std::move(seps); }

    void Reset();
    void AddRoot(std::string_view rootPath);
    // Nodes arrive in the walk's discovery order: `slot` is always the next
    // slot, and its parent is still open.
    void AddChild(std::uint64_t parentSlot, std::uint64_t slot, std::string_view name,
                  std::string_view path);
    void FinishNode(std::uint64_t slot, std::uint64_t bytes, SizeUnit unit, bool sorted,
                    bool expand);
    void ExpandRoot();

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
    std::size_t Row(NodeId node) const { return row_[node]; }
    bool IsFinished(NodeId node) const { return flags_[node] & kFinished; }
    bool IsSorted(NodeId node) const { return flags_[node] & kSorted; }
    bool IsExpanded(NodeId node) const { return flags_[node] & kExpanded; }
    std::uint64_t Bytes(NodeId node) const { return bytes_[node]; }
    SizeUnit Unit() const { return unit_; }

    // Bytes held by the store, for the benchmark.
    std::size_t MemoryBytes() const;

  private:
    enum : std::uint8_t { kFinished = 1, kSorted = 2, kExpanded = 4 };

    std::string FormattedValue(NodeId node) const;
    std::size_t OpenDepth(NodeId node) const;

    // Per node.
    std::vector<NodeId> parent_;
    std::vector<std::uint64_t> nameOffset_;
    std::vector<std::uint16_t> nameLength_;
    std::vector<std::uint8_t> flags_;
    std::vector<std::uint64_t> bytes_;
    std::vector<std::uint32_t> childBegin_;  // into children_, once finished
    std::vector<std::uint32_t> childCount_;
    std::vector<std::uint32_t> row_;
    // Finished nodes' children, each range in display order.
    std::vector<NodeId> children_;
    std::string names_;
    std::string rootName_;

    // The open nodes (the walk's current path) and the children found so far
    // for each; memory follows the depth, not the tree.
    std::vector<NodeId> open_;
    std::vector<std::vector<NodeId>> pending_;

    SizeUnit unit_;
    NumberSeparators seps_;
    TreeListener* listener_ = nullptr;
};

}  // namespace tolvane
