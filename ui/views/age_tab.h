// The Age tab: the age chart of the run or of the selected directory's
// subtree; a bar clicked lists that period's largest files.
#pragma once

#include "ui/views/file_view_tab.h"

namespace tolvane::ui {

class AgeChartView;

class AgeTab final : public FileViewTab {
    Q_OBJECT
  public:
    explicit AgeTab(QWidget* parent = nullptr);
    AgeChartView* Chart() const { return chart_; }

  signals:
    void PeriodChosen(tolvane::Period period, const QString& label);

  private:
    std::function<Shower()> Query(const Key& key) override;
    void Clear() override;

    AgeChartView* chart_;
};

}  // namespace tolvane::ui
