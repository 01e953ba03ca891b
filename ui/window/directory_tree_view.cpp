#include <QKeyEvent>
#include <QScrollBar>

#include "ui/window/frm_walk.h"

namespace tolvane::ui {

void DirectoryTreeView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    QScrollBar* bar = horizontalScrollBar();
    const int before = bar->value();
    // Qt would bring the tree column's start into view, which scrolls the
    // columns before it away as soon as the tree is wider than the pane.
    QTreeView::scrollTo(index, hint);
    bar->setValue(before);
    if (!index.isValid()) return;
    const int left = visualRect(index.siblingAtColumn(0)).left();
    const int width = viewport()->width();
    // A row whose name starts within the first three quarters stays as it
    // is: a narrow window fits the numbers into two thirds, and scrolling
    // there would hide the sizes for a name already in sight.
    if (left < 0 || left > width * 3 / 4) bar->setValue(bar->value() + left - width / 3);
}

void DirectoryTreeView::KeysOfTheNameColumn(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    if (event->key() != Qt::Key_Asterisk || !current.isValid() || current.column() == 0) return;
    selectionModel()->setCurrentIndex(current.siblingAtColumn(0), QItemSelectionModel::NoUpdate);
}

}  // namespace tolvane::ui
