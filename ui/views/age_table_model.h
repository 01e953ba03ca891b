// The Age tab's table beside its chart: each year, the files of unknown
// time, and each of the last twelve months, with the total, its share of the
// run or subtree and the files; while the run is compared with an earlier
// one, what of each period is new or modified since. A period's total is read
// off here rather than added up from the bars' tooltips.
#pragma once

#include <QString>

#include "analysis/age_chart.h"
#include "ui/views/row_table_model.h"

namespace tolvane::ui {

struct AgeTableRow {
    AgeBar bar;
    std::uint64_t whole = 0;  // of the run or subtree, for the share
    QString name;             // "2024", "March 2025", "Unknown time"
    int order = 0;            // the calendar's order: years, unknown, months
};

class AgeTableModel final : public RowTableModel<AgeTableRow> {
  public:
    enum Column { kPeriod, kTotal, kShare, kFiles, kAdded, kColumnCount };
    explicit AgeTableModel(QObject* parent);

    // Years newest first, the unknown time (when any file's is), then the
    // months newest first.
    static std::vector<AgeTableRow> MakeRows(const AgeChart& chart);

  protected:
    QVariant Cell(const AgeTableRow& row, int column, int role) const override;
    bool Less(const AgeTableRow& a, const AgeTableRow& b, int column) const override;
};

}  // namespace tolvane::ui
