/*
 * Ties the tree view's header and an Order menu to the model's child orders, in place of the
 * view's own sorting. A header click is turned into a ChildOrder and OrderKey by
 * OrderAfterHeaderClick, or into the overlay's or the Duplicated column's order, and applied to
 * the model. ShowOrder then sets the sort indicator from the model's state, and the current row is
 * scrolled back into sight. The indicator is reset whenever the view moves it, the layout changes
 * or header data changes. The menu works out its checked item each time it opens.
 */
#include "ui/tree/tree_sort.h"

#include <QActionGroup>
#include <QHeaderView>
#include <QMenu>
#include <QTreeView>

#include "ui/tree/tree_columns.h"
#include "ui/tree/tree_model.h"

namespace tolvane::ui {
namespace {

// Only Files, Subdirectories and Modified have their own key; any other section, Size included,
// orders by total.
OrderKey KeyOfColumn(int section) {
    switch (section) {
        case kFilesColumn:
            return OrderKey::kFiles;
        case kSubdirsColumn:
            return OrderKey::kSubdirectories;
        case kModifiedColumn:
            return OrderKey::kNewest;
        default:
            return OrderKey::kTotal;
    }
}

// Maps a key back to its column. kTotal, and any value outside the switch, falls through to the
// Size column.
int ColumnOfKey(OrderKey key) {
    switch (key) {
        case OrderKey::kFiles:
            return kFilesColumn;
        case OrderKey::kSubdirectories:
            return kSubdirsColumn;
        case OrderKey::kNewest:
            return kModifiedColumn;
        case OrderKey::kTotal:
            break;
    }
    return kSizeColumn;
}

// The overlay's and the Duplicated column's orders are checked before the tree's own order,
// because they override it while on. Both show as descending because they put the largest first.
void ShowOrder(QHeaderView* header, const DirectoryTreeModel& model) {
    if (model.OverlayOrdered()) {
        header->setSortIndicator(kShareColumn, Qt::DescendingOrder);
        return;
    }
    if (model.DuplicatedOrdered()) {
        header->setSortIndicator(kDuplicatedColumn, Qt::DescendingOrder);
        return;
    }
    const int column = ColumnOfKey(model.Tree().OrderedBy());
    switch (model.Tree().Order()) {
        case ChildOrder::kRun:
            // Section -1 means no column: the run's own order shows no indicator.
            header->setSortIndicator(-1, Qt::AscendingOrder);
            break;
        case ChildOrder::kLargestFirst:
            header->setSortIndicator(column, Qt::DescendingOrder);
            break;
        case ChildOrder::kSmallestFirst:
            header->setSortIndicator(column, Qt::AscendingOrder);
            break;
    }
}

void KeepCurrentInSight(QTreeView* view) {
    // The current directory stays in sight after its siblings moved.
    if (view->currentIndex().isValid()) view->scrollTo(view->currentIndex());
}

// ShowOrder runs after the change because SetChildOrder emits no layout change while the model has
// no rows. In that case the layoutChanged connection would not update the indicator.
void Apply(QTreeView* view, DirectoryTreeModel* model, TreeOrder order) {
    model->SetChildOrder(order.order, order.key);
    ShowOrder(view->header(), *model);
    KeepCurrentInSight(view);
}

void ApplyOverlayOrder(QTreeView* view, DirectoryTreeModel* model) {
    model->SetOverlayOrder(true);
    ShowOrder(view->header(), *model);
    KeepCurrentInSight(view);
}

}  // namespace

// Example: now {kLargestFirst, kFiles}, Files clicked gives {kSmallestFirst, kFiles}. Clicked
// again, now is no longer largest-first, so it gives {kLargestFirst, kFiles}. Clicks on one column
// toggle, and a new column starts largest first. Name keeps the old key so a later click can
// compare against it.
TreeOrder OrderAfterHeaderClick(TreeOrder now, int section) {
    if (section == kNameColumn) return {ChildOrder::kRun, now.key};
    const OrderKey key = KeyOfColumn(section);
    const bool again = now.order == ChildOrder::kLargestFirst && now.key == key;
    return {again ? ChildOrder::kSmallestFirst : ChildOrder::kLargestFirst, key};
}

void ConnectHeaderSorting(QTreeView* view, DirectoryTreeModel* model) {
    QHeaderView* header = view->header();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    ShowOrder(header, *model);
    // The view's own sorting would call the model's sort(); the order is the
    // store's, so the clicks are taken here instead.
    QObject::connect(header, &QHeaderView::sectionClicked, view, [view, model](int section) {
        // Over a comparison the column orders by change, largest growth first.
        if (section == kShareColumn && model->Overlay()) {
            ApplyOverlayOrder(view, model);
            return;
        }
        // Duplicated orders by the bytes that are copies, most first; with
        // no search yet it is empty and orders nothing.
        if (section == kDuplicatedColumn) {
            if (model->Duplicated() == nullptr) return;
            model->SetDuplicatedOrder(true);
            ShowOrder(view->header(), *model);
            KeepCurrentInSight(view);
            return;
        }
        // While an overlay or Duplicated order is on, the tree's order is treated as the run's.
        // The next column click then starts that column at largest first instead of toggling.
        const bool ownOrder = !model->OverlayOrdered() && !model->DuplicatedOrdered();
        const TreeOrder now{!ownOrder ? ChildOrder::kRun : model->Tree().Order(),
                            model->Tree().OrderedBy()};
        Apply(view, model, OrderAfterHeaderClick(now, section));
    });
    // A click moves the indicator by itself; put it back to the order shown.
    auto showOrder = [header, model] {
        // ShowOrder sets the indicator itself, which would emit sortIndicatorChanged and call this
        // again; blocking the header's signals breaks that loop.
        const QSignalBlocker block(header);
        ShowOrder(header, *model);
    };
    QObject::connect(header, &QHeaderView::sortIndicatorChanged, view, showOrder);
    // An overlay that comes or goes changes the order shown.
    QObject::connect(model, &QAbstractItemModel::layoutChanged, view, showOrder);
    QObject::connect(model, &QAbstractItemModel::headerDataChanged, view, showOrder);
}

void AddOrderActions(QMenu& view, QTreeView* tree, DirectoryTreeModel* model) {
    QMenu* menu = view.addMenu(QStringLiteral("O&rder of Directories"));
    menu->setObjectName(QStringLiteral("menuOrder"));
    auto* group = new QActionGroup(menu);
    // An order by files, subdirectories or time is none of the menu's.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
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
        const ChildOrder order = item.order;
        QObject::connect(action, &QAction::triggered, tree, [tree, model, order] {
            // Menu orders always use the total as key.
            Apply(tree, model, {order, OrderKey::kTotal});
        });
    }
    // While a comparison is shown its order is one more choice.
    QAction* byChange = menu->addAction(QStringLiteral("By &Change"));
    byChange->setObjectName(QStringLiteral("actionOrderChange"));
    byChange->setCheckable(true);
    byChange->setActionGroup(group);
    QObject::connect(byChange, &QAction::triggered, tree,
                     [tree, model] { ApplyOverlayOrder(tree, model); });
    // The checked item follows the header's clicks too.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, model, byChange] {
        // By Change can only apply with an overlay shown.
        byChange->setEnabled(model->Overlay() != nullptr);
        const DirectoryTree& store = model->Tree();
        // The value is compared with each action's position; 3 is By Change, the fourth action
        // added.
        const int current = model->OverlayOrdered() ? 3 : static_cast<int>(store.Order());
        // Under the Duplicated order, or a size order by another key than total, no menu item
        // matches, so every item is unchecked.
        const bool byOtherKey = model->DuplicatedOrdered() ||
                                (!model->OverlayOrdered() && store.Order() != ChildOrder::kRun &&
                                 store.OrderedBy() != OrderKey::kTotal);
        for (int i = 0; i < menu->actions().size(); ++i)
            menu->actions().at(i)->setChecked(!byOtherKey && i == current);
    });
}

}  // namespace tolvane::ui
