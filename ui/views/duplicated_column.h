// The tree's Duplicated column after Find Duplicates: the bytes below each
// directory that are copies of files elsewhere, a mark on directories whose
// whole content is another's, and a tooltip naming that twin and the share
// that has copies. The figures stay in the search's answer, a vector per
// directory of the run's file store; the tree's nodes reach it through the
// map's link, so Walk Again's renumbering is followed and its new nodes show
// nothing.
#pragma once

#include <memory>
#include <unordered_map>

#include "ui/tree/tree_overlay.h"
#include "ui/views/duplicate_search_work.h"

namespace tolvane::ui {

class MapTreeLink;

class DuplicatedColumn final : public TreeOverlay {
  public:
    DuplicatedColumn(std::shared_ptr<const DuplicateAnswer> answer, const MapTreeLink& link);

    QString Title() const override;
    QVariant Cell(NodeId node, int role) const override;
    // Most duplicated bytes first.
    bool Before(NodeId a, NodeId b) const override;

    // The bytes below `node` that have copies elsewhere, when known.
    std::optional<std::uint64_t> DuplicatedBytes(NodeId node) const;

  private:
    std::optional<DirIndex> DirOf(NodeId node) const;

    std::shared_ptr<const DuplicateAnswer> answer_;
    const MapTreeLink& link_;
    // The directory group each identical directory belongs to.
    std::unordered_map<DirIndex, std::size_t> groupOf_;
};

}  // namespace tolvane::ui
