// The Age tab: the age chart of the run or of the selected directory's
// subtree, and beside it the same periods as a table (total, share, files,
// and while comparing what each period added since the compared run); a bar
// clicked or a row double-clicked lists that period's largest files.
#pragma once

#include "ui/views/file_view_tab.h"

class QSplitter;
class QTableView;

namespace tolvane::ui {

class AgeChartView;
class AgeTableModel;

class AgeTab final : public FileViewTab {
    Q_OBJECT
  public:
    explicit AgeTab(QWidget* parent = nullptr);
    AgeChartView* Chart() const { return chart_; }
    AgeTableModel* TableModel() const { return model_; }
    QTableView* Table() const { return table_; }

  signals:
    void PeriodChosen(tolvane::Period period, const QString& label);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    std::function<Shower()> Query(const Key& key) override;
    void Clear() override;
    // Gives the table the width its shown columns ask for, the chart the
    // rest, until the user moves the divider.
    void FitTable();

    QSplitter* split_;
    bool splitByHand_ = false;
    AgeChartView* chart_;
    AgeTableModel* model_;
    QTableView* table_;
};

}  // namespace tolvane::ui
