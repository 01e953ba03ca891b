/*
 * Keeps two tables between the map's directory numbers and the tree's node ids. Reset makes both
 * identity tables for a fresh run, and each NodesRenumbered signal rewrites them from the model's
 * list that is indexed by old id.
 */
#include "ui/map/map_tree_link.h"

#include <numeric>

#include "ui/tree/tree_model.h"

namespace tolvane::ui {

MapTreeLink::MapTreeLink(DirectoryTreeModel& model, QObject* parent) : QObject(parent) {
    connect(&model, &DirectoryTreeModel::NodesRenumbered, this, &MapTreeLink::Renumbered);
}

void MapTreeLink::Reset(std::size_t directories) {
    nodeOfDir_.resize(directories);
    std::iota(nodeOfDir_.begin(), nodeOfDir_.end(), NodeId{0});
    dirOfNode_.resize(directories);
    std::iota(dirOfNode_.begin(), dirOfNode_.end(), DirIndex{0});
}

std::optional<DirIndex> MapTreeLink::DirOf(NodeId node) const {
    // A node past the table's end is treated like one marked kNoDir.
    if (node >= dirOfNode_.size() || dirOfNode_[node] == kNoDir) return std::nullopt;
    return dirOfNode_[node];
}

void MapTreeLink::Renumbered(const std::vector<NodeId>& ids) {
    // The new reverse table is sized by the largest new id; ids {2, kNoNode, 0} give three nodes.
    std::size_t nodes = 0;
    for (NodeId id : ids) {
        if (id != kNoNode) nodes = std::max<std::size_t>(nodes, std::size_t(id) + 1);
    }
    dirOfNode_.assign(nodes, kNoDir);
    for (DirIndex dir = 0; dir < nodeOfDir_.size(); ++dir) {
        NodeId& node = nodeOfDir_[dir];
        if (node == kNoNode) continue;
        // A directory whose old node is past ids or maps to kNoNode stays kNoNode and is skipped
        // in every later renumbering.
        node = node < ids.size() ? ids[node] : kNoNode;
        if (node != kNoNode) dirOfNode_[node] = dir;
    }
}

}  // namespace tolvane::ui
