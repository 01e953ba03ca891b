// Which tree node each of the map's directories is. The map is made of a
// run and keeps showing that run; its directories are numbered as the run
// found them, as the tree's nodes are, until Walk Again packs the tree and
// renumbers its nodes. From then on the two are linked through this table.
#pragma once

#include <QObject>
#include <optional>
#include <vector>

#include "model/directory_tree.h"
#include "model/file_store.h"

namespace tolvane::ui {

class DirectoryTreeModel;

class MapTreeLink final : public QObject {
  public:
    // Follows `model`'s renumberings.
    MapTreeLink(DirectoryTreeModel& model, QObject* parent);

    // A run completed: its `directories` are the map's, under the same
    // numbers.
    void Reset(std::size_t directories);
    std::size_t Size() const { return nodeOfDir_.size(); }
    // kNoNode: the directory is no longer in the tree (walked again).
    NodeId NodeOf(DirIndex dir) const {
        return dir < nodeOfDir_.size() ? nodeOfDir_[dir] : kNoNode;
    }
    // Nothing: the node is not on the map (found by Walk Again).
    std::optional<DirIndex> DirOf(NodeId node) const;

  private:
    void Renumbered(const std::vector<NodeId>& ids);

    std::vector<NodeId> nodeOfDir_;
    std::vector<DirIndex> dirOfNode_;  // kNoDir where the node is not on the map
    static constexpr DirIndex kNoDir = 0xffffffffu;
};

}  // namespace tolvane::ui
