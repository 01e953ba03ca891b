// Ordering the tree from its header: a click on Size or Share puts every
// directory's children largest first, the next click smallest first; Files,
// Subdirs and Last Modified do the same by their values (newest first); a
// click on Directory brings back the run's own order; after Find Duplicates
// a click on Duplicated puts the most duplicated first. The View menu offers
// the orders by total.
#pragma once

#include "model/directory_tree.h"

class QMenu;
class QTreeView;

namespace tolvane::ui {

class DirectoryTreeModel;

struct TreeOrder {
    ChildOrder order;
    OrderKey key;
};

// The order after a click on header `section`, given the order now.
TreeOrder OrderAfterHeaderClick(TreeOrder now, int section);

// Wires the view's header to the model; the header shows the order chosen.
void ConnectHeaderSorting(QTreeView* view, DirectoryTreeModel* model);

// View → Order of Directories: the run's order, largest first, smallest
// first, and by change while a comparison is shown (its column's header
// click does the same).
void AddOrderActions(QMenu& view, QTreeView* tree, DirectoryTreeModel* model);

}  // namespace tolvane::ui
