// Something shown over the tree for a while (a comparison with an earlier
// data file): it takes the place of the Share column and may order every
// directory's children its own way. The model asks it; it never changes the
// tree store.
#pragma once

#include <QString>
#include <QVariant>

#include "model/directory_tree.h"

namespace tolvane::ui {

class TreeOverlay {
  public:
    virtual ~TreeOverlay() = default;
    // The column's header, and its tooltip.
    virtual QString Title() const = 0;
    virtual QString TitleToolTip() const { return {}; }
    // The column's cell for `node` in `role` (display, tooltip, colours, and
    // the overlay's own roles for its delegate).
    virtual QVariant Cell(NodeId node, int role) const = 0;
    // The overlay's order of siblings: true when `a` comes before `b`.
    virtual bool Before(NodeId a, NodeId b) const = 0;
};

}  // namespace tolvane::ui
