/*
 * Shows the chart of space by modification time beside a table of the same periods in a horizontal
 * splitter; a bar click and a row double-click both emit PeriodChosen. Query captures the store,
 * the comparison and the current time, and returns work that builds the chart, the table rows and
 * the summary text. That work returns a shower that puts them into the widgets and fits the table.
 * FitTable sizes the table to its columns until the user moves the divider.
 */
#include "ui/views/age_tab.h"

#include <QDateTime>
#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <algorithm>

#include "ui/tree/share_bar_delegate.h"
#include "ui/views/age_chart_view.h"
#include "ui/views/age_table_model.h"

namespace tolvane::ui {

AgeTab::AgeTab(QWidget* parent)
    : FileViewTab(parent, QStringLiteral("Sorting the files by age...")) {
    setObjectName(QStringLiteral("ageTab"));
    split_ = new QSplitter(Qt::Horizontal, this);
    split_->setObjectName(QStringLiteral("ageSplit"));
    split_->setChildrenCollapsible(false);
    chart_ = new AgeChartView(split_);
    model_ = new AgeTableModel(this);
    table_ = MakeViewTable(split_, model_);
    table_->setObjectName(QStringLiteral("ageTable"));
    table_->setItemDelegateForColumn(AgeTableModel::kShare, new ShareBarDelegate(table_));
    table_->sortByColumn(AgeTableModel::kPeriod, Qt::AscendingOrder);
    SetColumnChars(*table_, {14, 9, 11, 7, 9});
    KeepNumbersWhole(*table_,
                     {AgeTableModel::kTotal, AgeTableModel::kFiles, AgeTableModel::kAdded});
    // The Added column stays hidden until a query made with a comparison shows it.
    table_->setColumnHidden(AgeTableModel::kAdded, true);
    split_->addWidget(chart_);
    split_->addWidget(table_);
    // The chart takes any extra width; the table keeps what FitTable gives it.
    split_->setStretchFactor(0, 1);
    split_->setStretchFactor(1, 0);
    // Once the user drags the divider, FitTable leaves it where it is.
    connect(split_, &QSplitter::splitterMoved, this, [this] { splitByHand_ = true; });
    LayOut(split_);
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

void AgeTab::showEvent(QShowEvent* event) {
    FileViewTab::showEvent(event);
    FitTable();
}

void AgeTab::FitTable() {
    // Before the tab is first laid out the divider has nowhere to go.
    if (splitByHand_ || !isVisible()) return;
    const QHeaderView& header = *table_->horizontalHeader();
    // The last column stretches: its own size says nothing of its needs.
    int want = 2 * table_->frameWidth() + table_->verticalScrollBar()->sizeHint().width();
    int last = -1;
    for (int c = 0; c < header.count(); ++c) {
        if (header.isSectionHidden(c)) continue;
        want += header.sectionSize(c);
        last = c;
    }
    if (last >= 0) {
        want -= header.sectionSize(last);
        // The last visible column counts as the larger of its size hint and nine average
        // characters plus 12, instead of its stretched size.
        want += std::max(header.sectionSizeHint(last), fontMetrics().averageCharWidth() * 9 + 12);
    }
    const int all = split_->sizes().value(0) + split_->sizes().value(1);
    // Example: with 1000 pixels in all and 400 wanted, the chart gets 600 and the table 400; with
    // 500 in all and a chart minimum of 200, the chart gets 200 and the table 300.
    const int chart = std::max(chart_->minimumSizeHint().width(), all - want);
    split_->setSizes({chart, std::max(0, all - chart)});
}

std::function<FileViewTab::Shower()> AgeTab::Query(const Key& key) {
    QPointer<AgeTab> self(this);
    // The time is taken when the query is made, so every month and year is measured from that
    // moment.
    const FileTime now = QDateTime::currentSecsSinceEpoch();
    return [store = Files().store, change = Files().change, key, self, now]() -> Shower {
        const FileScope scope{*store, key.top, key.measure};
        // Shared pointers let the returned lambdas hold the results; the shower moves them out, so
        // it is meant to run once.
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
        // A null change means no comparison: there is no added text, and the Added column stays
        // hidden.
        const bool comparing = change != nullptr;
        return [self, chart, rows, text, comparing] {
            self->chart_->SetChart(std::move(*chart));
            self->model_->SetRows(std::move(*rows));
            self->table_->setColumnHidden(AgeTableModel::kAdded, !comparing);
            self->FitTable();
            return text;
        };
    };
}

}  // namespace tolvane::ui
