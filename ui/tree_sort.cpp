/*
 * Ties the tree view's header and a View submenu to the model's child order. Both go through
 * Apply, which changes the order in the model, moves the header's sort indicator to match and
 * keeps the current item in sight. The header's own indicator changes are undone, so it always
 * shows the model's order, and the menu checks its item from that same order each time it opens.
 */
#include "ui/tree_sort.h"

#include <QActionGroup>
#include <QHeaderView>
#include <QMenu>
#include <QTreeView>

#include "ui/tree_columns.h"
#include "ui/tree_model.h"

namespace tolvane::ui {
namespace {

void ShowOrder(QHeaderView* header, ChildOrder order) {
    switch (order) {
        case ChildOrder::kRun:
            // Section -1 clears the indicator: the run's order sorts by no column.
            header->setSortIndicator(-1, Qt::AscendingOrder);
            break;
        case ChildOrder::kLargestFirst:
            // Both size orders are shown on the Size column; descending means largest first.
            header->setSortIndicator(kSizeColumn, Qt::DescendingOrder);
            break;
        case ChildOrder::kSmallestFirst:
            header->setSortIndicator(kSizeColumn, Qt::AscendingOrder);
            break;
    }
}

void Apply(QTreeView* view, DirectoryTreeModel* model, ChildOrder order) {
    model->SetChildOrder(order);
    ShowOrder(view->header(), order);
    // The current directory stays in sight after its siblings moved.
    if (view->currentIndex().isValid()) view->scrollTo(view->currentIndex());
}

}  // namespace

ChildOrder OrderAfterHeaderClick(ChildOrder now, int section) {
    // The Name column brings back the run's order. Any other column toggles: from largest first it
    // gives smallest first, and from the run's order or smallest first it gives largest first.
    if (section == kNameColumn) return ChildOrder::kRun;
    return now == ChildOrder::kLargestFirst ? ChildOrder::kSmallestFirst
                                            : ChildOrder::kLargestFirst;
}

void ConnectHeaderSorting(QTreeView* view, DirectoryTreeModel* model) {
    QHeaderView* header = view->header();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    ShowOrder(header, model->Tree().Order());
    // The view's own sorting would call the model's sort(); the order is the
    // store's, so the clicks are taken here instead.
    QObject::connect(header, &QHeaderView::sectionClicked, view, [view, model](int section) {
        Apply(view, model, OrderAfterHeaderClick(model->Tree().Order(), section));
    });
    // A click moves the indicator by itself; put it back to the order shown.
    QObject::connect(header, &QHeaderView::sortIndicatorChanged, view, [header, model] {
        // Blocking the header's signals keeps setSortIndicator here from emitting
        // sortIndicatorChanged again and re-entering this lambda.
        const QSignalBlocker block(header);
        ShowOrder(header, model->Tree().Order());
    });
}

void AddOrderActions(QMenu& view, QTreeView* tree, DirectoryTreeModel* model) {
    QMenu* menu = view.addMenu(QStringLiteral("&Order of Directories"));
    menu->setObjectName(QStringLiteral("menuOrder"));
    // Parented to the menu, which owns it; an action group is exclusive by default, so checking
    // one item unchecks the others.
    auto* group = new QActionGroup(menu);
    const struct {
        const char* text;
        const char* name;
        ChildOrder order;
    } items[] = {{"As &Walked", "actionOrderRun", ChildOrder::kRun},
                 {"&Largest First", "actionOrderLargest", ChildOrder::kLargestFirst},
                 {"&Smallest First", "actionOrderSmallest", ChildOrder::kSmallestFirst}};
    for (const auto& item : items) {
        QAction* action = menu->addAction(QString::fromLatin1(item.text));
        action->setObjectName(QString::fromLatin1(item.name));
        action->setCheckable(true);
        action->setActionGroup(group);
        // Copied out so each lambda keeps its own order value.
        const ChildOrder order = item.order;
        QObject::connect(action, &QAction::triggered, tree,
                         [tree, model, order] { Apply(tree, model, order); });
    }
    // The checked item follows the header's clicks too.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, model] {
        // Picks the action whose position equals the order's integer value, so the items above
        // must stay in the enum's order.
        const int current = static_cast<int>(model->Tree().Order());
        menu->actions().at(current)->setChecked(true);
    });
}

}  // namespace tolvane::ui
