/*
 * Builds the Age tab's table rows from an AgeChart and answers for them. MakeRows turns the
 * chart's years, its unknown-time bar and its months into rows once. RowTableModel then asks Cell
 * for each shown value and Less for each comparison while sorting. Each row carries the whole it
 * is a share of, and its place in calendar order, so sorting by Period can bring that order back.
 */
#include "ui/views/age_table_model.h"

#include <QLocale>

#include "format/binary_size.h"
#include "ui/tree/tree_columns.h"
#include "ui/views/file_view_parts.h"

namespace tolvane::ui {

AgeTableModel::AgeTableModel(QObject* parent)
    : RowTableModel({QStringLiteral("Period"), QStringLiteral("Total"), QStringLiteral("Share"),
                     QStringLiteral("Files"), QStringLiteral("Added")},
                    {kTotal, kShare, kFiles, kAdded}, parent) {}

std::vector<AgeTableRow> AgeTableModel::MakeRows(const AgeChart& chart) {
    std::vector<AgeTableRow> rows;
    rows.reserve(chart.years.size() + chart.months.size() + 1);
    // `order` is taken before the push, so it equals the row's index. The first year row gets 0,
    // and the numbers count up through the unknown row and the months.
    auto add = [&](const AgeBar& bar, QString name) {
        rows.push_back({bar, chart.total, std::move(name), static_cast<int>(rows.size())});
    };
    // Walked from the back, so the rows take the chart's years in reverse.
    for (auto y = chart.years.rbegin(); y != chart.years.rend(); ++y)
        add(*y, QString::number(y->year));
    // The unknown row is added only when some file has an unknown time; otherwise it would be a
    // row of zeros.
    if (chart.unknown.files > 0) add(chart.unknown, QStringLiteral("Unknown time"));
    // A default QLocale follows the system's locale, so the month names come out in the user's
    // language, e.g. "March 2025".
    const QLocale locale;
    for (auto m = chart.months.rbegin(); m != chart.months.rend(); ++m)
        add(*m, locale.monthName(m->month) + QLatin1Char(' ') + QString::number(m->year));
    return rows;
}

QVariant AgeTableModel::Cell(const AgeTableRow& row, int column, int role) const {
    switch (role) {
        case Qt::DisplayRole:
            switch (column) {
                case kPeriod:
                    return row.name;
                case kTotal:
                    return SizeText(row.bar.total);
                case kShare:
                    return ShareText(row.bar.total, row.whole);
                case kFiles:
                    return CountText(row.bar.files);
                case kAdded:
                    return SizeText(row.bar.added);
                default:
                    return {};
            }
        case kSharePermilleRole:
            // -1 marks a cell with no share to draw: any column but Share, or a whole of zero
            // bytes, which SharePermille would have to divide by.
            if (column != kShare || row.whole == 0) return -1;
            return SharePermille(row.bar.total, row.whole);
        case Qt::ToolTipRole:
            if (column == kTotal) return CountText(row.bar.total) + QStringLiteral(" bytes");
            if (column == kAdded) {
                return QStringLiteral(
                           "%1 in %2 files modified in %3 that are new or modified since the "
                           "compared run")
                    .arg(SizeText(row.bar.added), CountText(row.bar.addedFiles), row.name);
            }
            // Period, Share and Files all get this tooltip, inviting the double-click.
            return QStringLiteral("Double-click to list the largest files modified in %1")
                .arg(row.name);
        default:
            return {};
    }
}

bool AgeTableModel::Less(const AgeTableRow& a, const AgeTableRow& b, int column) const {
    switch (column) {
        case kPeriod:
            // Period sorts by calendar position, not by text, so "2024" and "March 2025" keep the
            // chart's order.
            return a.order < b.order;
        case kTotal:
        case kShare:
            // Share is total over one whole shared by every row, so it sorts exactly like Total.
            return a.bar.total < b.bar.total;
        case kFiles:
            return a.bar.files < b.bar.files;
        case kAdded:
            return a.bar.added < b.bar.added;
        default:
            return false;
    }
}

}  // namespace tolvane::ui
