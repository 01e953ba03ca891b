/*
 * Shows a TypesModel table for a scope and emits TypeSelected whenever the selection changes, and
 * TypeListed on a double-click. Query builds the rows away from the tab's members. The function it
 * returns loads them, sets the Added column's visibility from whether a comparison is active, and
 * emits TypeSelected(nullopt), since the new table has nothing selected.
 */
#include "ui/views/types_tab.h"

#include <QHeaderView>
#include <QPointer>
#include <QTableView>

#include "ui/tree/share_bar_delegate.h"
#include "ui/views/types_model.h"

namespace tolvane::ui {

TypesTab::TypesTab(QWidget* parent)
    : FileViewTab(parent, QStringLiteral("Adding up the file types...")) {
    setObjectName(QStringLiteral("typesTab"));
    model_ = new TypesModel(this);
    table_ = MakeViewTable(this, model_);
    table_->setObjectName(QStringLiteral("typesTable"));
    // The Share column draws through the share-bar delegate instead of as plain text.
    table_->setItemDelegateForColumn(TypesModel::kShare, new ShareBarDelegate(table_));
    table_->sortByColumn(TypesModel::kTotal, Qt::DescendingOrder);
    SetColumnChars(*table_, {16, 9, 20, 9});
    KeepNumbersWhole(*table_, {TypesModel::kTotal, TypesModel::kFiles, TypesModel::kAdded});
    // Beside the total it is part of; shown only while comparing.
    table_->horizontalHeader()->moveSection(TypesModel::kAdded, TypesModel::kTotal + 1);
    table_->setColumnHidden(TypesModel::kAdded, true);

    LayOut(table_);

    // Also fires when the selection empties, and then sends nullopt.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { emit TypeSelected(SelectedType()); });
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (!index.isValid()) return;
        const TypeTableRow& row = model_->RowAt(index.row());
        emit TypeListed(row.type, row.label);
    });
}

std::optional<TypeKey> TypesTab::SelectedType() const {
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    // Only the first selected row counts when several are selected.
    return model_->RowAt(rows.front().row()).type;
}

void TypesTab::Clear() {
    model_->Clear();
    // An empty table has no selected type, so listeners are told to drop any they hold.
    emit TypeSelected(std::nullopt);
}

std::function<FileViewTab::Shower()> TypesTab::Query(const Key& key) {
    QPointer<TypesTab> self(this);
    return [store = Files().store, change = Files().change, key, self]() -> Shower {
        const FileScope scope{*store, key.top, key.measure};
        const TypeTable table = TypesOf(scope, change.get());
        auto rows = std::make_shared<std::vector<TypeTableRow>>(
            TypesModel::MakeRows(*store, key.measure, table));
        // The added size appears in the status only while comparing.
        const QString added = change
                                  ? QStringLiteral(" (") + SizeText(table.added) +
                                        QStringLiteral(" new or modified since the compared run)")
                                  : QString();
        const QString text = CountText(table.rows.size()) + QStringLiteral(" file types, ") +
                             SizeText(table.total) + added + QStringLiteral(" in ") +
                             ScopeText(*store, key.top) +
                             QStringLiteral(
                                 ". Select one to pick it out on the map, "
                                 "double-click it to list its largest files.");
        const bool comparing = change != nullptr;
        return [self, rows, text, comparing] {
            // A new table has no selection: the map shows every type again.
            self->model_->SetRows(std::move(*rows));
            self->table_->setColumnHidden(TypesModel::kAdded, !comparing);
            emit self->TypeSelected(std::nullopt);
            return text;
        };
    };
}

}  // namespace tolvane::ui
