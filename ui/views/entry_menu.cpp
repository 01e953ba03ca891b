/*
 * Builds a table's context menu whose actions work on the current row. A right click first makes
 * the row under the cursor current, then each action asks `at` for that row's entry and does
 * nothing when it answers none.
 */
#include "ui/views/entry_menu.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QTableView>

#include "ui/tree/tree_actions.h"

namespace tolvane::ui {

QMenu* AddEntryMenu(QTableView& table, const QString& name, EntryAt at, QAction* copy) {
    auto* menu = new QMenu(&table);
    menu->setObjectName(QStringLiteral("menu") + name + QStringLiteral("Context"));
    QAction* open = menu->addAction(QStringLiteral("&Open in File Manager"));
    open->setObjectName(QStringLiteral("action") + name + QStringLiteral("OpenInFileManager"));
    QAction* path = menu->addAction(QStringLiteral("Copy &Path"));
    path->setObjectName(QStringLiteral("action") + name + QStringLiteral("CopyPath"));
    if (copy != nullptr) {
        menu->addSeparator();
        menu->addAction(copy);
    }
    // The row is read when an action fires, not when the menu opens; with no current index, `at`
    // receives -1.
    auto current = [&table, at] { return at(table.currentIndex().row()); };
    QObject::connect(open, &QAction::triggered, &table, [&table, current] {
        if (const auto target = current()) OpenInFileManager(table.window(), target->folder);
    });
    QObject::connect(path, &QAction::triggered, &table, [current] {
        if (const auto target = current())
            QGuiApplication::clipboard()->setText(ClipboardPath(target->path));
    });
    table.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(
        &table, &QWidget::customContextMenuRequested, menu, [&table, menu](const QPoint& point) {
            const QModelIndex index = table.indexAt(point);
            // Selecting the clicked row first makes the menu and the highlight agree. A click
            // below the rows keeps the current row, and with no current row no menu opens.
            if (index.isValid() && !table.selectionModel()->isRowSelected(index.row())) {
                table.selectionModel()->setCurrentIndex(
                    index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            }
            if (!table.currentIndex().isValid()) return;
            menu->popup(table.viewport()->mapToGlobal(point));
        });
    return menu;
}

}  // namespace tolvane::ui
