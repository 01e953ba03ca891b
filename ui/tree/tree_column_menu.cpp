/*
 * Builds the Tree Columns submenu with one checkable action per optional column, each bound to a
 * lambda that hides or shows that column's header section. The lambda runs once at build time,
 * then on each toggle, after every reset of the tree's model and, for Duplicated, whenever the
 * model's DuplicatedChanged fires. The header therefore always shows a column only when its action
 * is checked and, for Duplicated, when the model has duplicate data. The same menu pops up on a
 * right click on the header and sits as a submenu of the given View menu.
 */
#include "ui/tree/tree_column_menu.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTreeView>

#include "ui/tree/tree_columns.h"
#include "ui/tree/tree_model.h"

namespace tolvane::ui {

// The menu is parented to the tree, so it is deleted with the tree; `view` only lists it as a
// submenu.
QMenu* AddTreeColumnChoices(QTreeView& tree, QMenu& view) {
    auto* menu = new QMenu(QStringLiteral("Tree &Columns"), &tree);
    menu->setObjectName(QStringLiteral("menuTreeColumns"));
    const struct {
        int column;
        const char* text;
        const char* name;
        bool shown;
    } choices[] = {{kFilesColumn, "&Files", "actionColumnFiles", true},
                   {kSubdirsColumn, "&Subdirs", "actionColumnSubdirs", false},
                   {kModifiedColumn, "&Last Modified", "actionColumnModified", true},
                   {kDuplicatedColumn, "&Duplicated", "actionColumnDuplicated", true}};
    QHeaderView* header = tree.header();
    // Null when the tree's model is not a DirectoryTreeModel; Duplicated then never counts as
    // filled and stays hidden.
    auto* model = qobject_cast<DirectoryTreeModel*>(tree.model());
    for (const auto& choice : choices) {
        QAction* action = menu->addAction(QString::fromLatin1(choice.text));
        action->setObjectName(QString::fromLatin1(choice.name));
        action->setCheckable(true);
        action->setChecked(choice.shown);
        const int column = choice.column;
        // Duplicated shows only while a duplicate search fills it.
        auto apply = [header, column, action, model] {
            // Every column but Duplicated counts as filled; e.g. Duplicated checked before any
            // search stays hidden, and unchecking it hides it even after a search.
            const bool filled =
                column != kDuplicatedColumn || (model != nullptr && model->Duplicated());
            header->setSectionHidden(column, !(action->isChecked() && filled));
        };
        apply();
        QObject::connect(action, &QAction::toggled, header, apply);
        // A header made anew (a model reset) shows the columns as chosen.
        QObject::connect(tree.model(), &QAbstractItemModel::modelReset, header, apply);
        if (column == kDuplicatedColumn && model != nullptr)
            QObject::connect(model, &DirectoryTreeModel::DuplicatedChanged, header, apply);
    }
    // With CustomContextMenu the header emits customContextMenuRequested with a point in its own
    // coordinates, which is mapped to the screen for popup.
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(header, &QWidget::customContextMenuRequested, menu,
                     [header, menu](const QPoint& at) { menu->popup(header->mapToGlobal(at)); });
    view.addMenu(menu);
    return menu;
}

}  // namespace tolvane::ui
