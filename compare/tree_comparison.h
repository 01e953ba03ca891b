// A finished tree against an earlier data file, node by node, for a view:
// each directory's total then, its change, and the directories that were
// below it then and are gone now. Made once, after the run; the tree must
// not change while it is in use (a new run or a walk again ends it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compare/data_file.h"
#include "model/directory_tree.h"

namespace tolvane {

class TreeComparison {
  public:
    TreeComparison(const DirectoryTree& tree, const DataFile& then);

    // The node's total now, in the run's unit, rounded as the data file is.
    std::uint64_t Now(NodeId node) const { return now_.Value(node); }
    // False for a directory the data file does not hold: it is new.
    bool Known(NodeId node) const { return then_[node] != kUnknown; }
    std::uint64_t Then(NodeId node) const { return Known(node) ? then_[node] : 0; }
    // "+1,234", "-56", "0", or "new".
    std::string ChangeText(NodeId node, const NumberSeparators& seps = {}) const;
    // The change over the larger of the two totals, from -1 (all gone) to
    // +1 (all new); 0 unchanged. What a bar's length and a tile's colour show.
    float Growth(NodeId node) const;
    // Largest growth first, then the largest shrinking last; new directories
    // count as growing by their whole total.
    bool GrewMore(NodeId a, NodeId b) const;

    // Directories anywhere below the node that are new, and that are gone.
    std::uint32_t NewBelow(NodeId node) const { return newBelow_[node]; }
    std::uint32_t GoneBelowCount(NodeId node) const { return goneBelow_[node]; }

    struct Gone {
        std::string name;
        std::uint64_t then;
    };
    // The directories the data file has directly below the node that are not
    // there now, largest first.
    std::vector<Gone> GoneBelow(NodeId node) const;
    // The text the contents pane adds below the node's listing: a heading
    // naming the unit and one line a gone directory, in the listing's
    // columns (each name shown as the listing shows names: isolated, its
    // controls visible), no final line end; empty when none is gone.
    std::string GoneSection(NodeId node, const NumberSeparators& seps = {}) const;

    // The run's unit, which the data file is read in.
    SizeUnit Unit() const { return unit_; }
    // The directories compared: every node of the tree.
    std::size_t Size() const { return then_.size(); }
    std::size_t ChangedCount() const { return changed_; }
    std::size_t NewCount() const { return new_; }
    std::size_t GoneCount() const { return gone_; }

  private:
    static constexpr std::uint64_t kUnknown = UINT64_MAX;
    DataFile now_;
    std::vector<std::uint64_t> then_;
    std::vector<std::uint32_t> newBelow_;
    std::vector<std::uint32_t> goneBelow_;
    SizeUnit unit_;
    std::vector<std::pair<NodeId, Gone>> goneByParent_;  // sorted by node
    std::size_t changed_ = 0;
    std::size_t new_ = 0;
    std::size_t gone_ = 0;
};

}  // namespace tolvane
