#include "ui/views/age_tab.h"

#include <QDateTime>
#include <QPointer>
#include <QSplitter>
#include <QTableView>

#include "ui/tree/share_bar_delegate.h"
#include "ui/views/age_chart_view.h"
#include "ui/views/age_table_model.h"

namespace tolvane::ui {

AgeTab::AgeTab(QWidget* parent)
    : FileViewTab(parent, QStringLiteral("Sorting the files by age...")) {
    setObjectName(QStringLiteral("ageTab"));
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("ageSplit"));
    split->setChildrenCollapsible(false);
    chart_ = new AgeChartView(split);
    model_ = new AgeTableModel(this);
    table_ = MakeViewTable(split, model_);
    table_->setObjectName(QStringLiteral("ageTable"));
    table_->setItemDelegateForColumn(AgeTableModel::kShare, new ShareBarDelegate(table_));
    table_->sortByColumn(AgeTableModel::kPeriod, Qt::AscendingOrder);
    SetColumnChars(*table_, {15, 9, 12, 8});
    KeepNumbersWhole(*table_,
                     {AgeTableModel::kTotal, AgeTableModel::kFiles, AgeTableModel::kAdded});
    table_->setColumnHidden(AgeTableModel::kAdded, true);
    split->addWidget(chart_);
    split->addWidget(table_);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    LayOut(split);
    connect(chart_, &AgeChartView::BarChosen, this,
            [this](const AgeBar& chosen, const QString& label) {
                emit PeriodChosen(chosen.period, label);
            });
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (!index.isValid()) return;
        const AgeTableRow& row = model_->RowAt(index.row());
        emit PeriodChosen(row.bar.period, row.name);
    });
}

void AgeTab::Clear() {
    chart_->Clear();
    model_->Clear();
}

std::function<FileViewTab::Shower()> AgeTab::Query(const Key& key) {
    QPointer<AgeTab> self(this);
    const FileTime now = QDateTime::currentSecsSinceEpoch();
    return [store = Files().store, change = Files().change, key, self, now]() -> Shower {
        const FileScope scope{*store, key.top, key.measure};
        auto chart = std::make_shared<AgeChart>(AgesOf(scope, now, TimeZone::kLocal, change.get()));
        auto rows = std::make_shared<std::vector<AgeTableRow>>(AgeTableModel::MakeRows(*chart));
        const QString added = change
                                  ? QStringLiteral(" (") + SizeText(chart->added) +
                                        QStringLiteral(" new or modified since the compared run)")
                                  : QString();
        const QString text = SizeText(chart->total) + added + QStringLiteral(" in ") +
                             ScopeText(*store, key.top) +
                             QStringLiteral(
                                 ", by last modification. Click a bar or double-click a row to "
                                 "list its largest files.");
        const bool comparing = change != nullptr;
        return [self, chart, rows, text, comparing] {
            self->chart_->SetChart(std::move(*chart));
            self->model_->SetRows(std::move(*rows));
            self->table_->setColumnHidden(AgeTableModel::kAdded, !comparing);
            return text;
        };
    };
}

}  // namespace tolvane::ui
