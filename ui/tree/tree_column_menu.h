// The tree's optional columns: Files, Subdirs, Last Modified and Duplicated,
// shown or hidden from the header's context menu (and View → Tree Columns).
// Files, Last Modified and Duplicated show at first, Duplicated only while a
// duplicate search fills it; the choice holds for the rest of the
// program's life, through every run, as the window's other view choices do.
#pragma once

class QMenu;
class QTreeView;

namespace tolvane::ui {

// Makes the menu, shows it on a right click on `tree`'s header and adds it
// to `view`; the columns start as the menu's defaults.
QMenu* AddTreeColumnChoices(QTreeView& tree, QMenu& view);

}  // namespace tolvane::ui
