// The Age tab's chart: where the space is by last modification, a bar for
// each year (and one for files of unknown time, when there are any) above a
// bar for each of the last twelve months. Painted here, with a tooltip on every bar (its period,
// size, share and files) and the keyboard moving between bars; a click or
// Enter on a bar chooses its period.
#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "analysis/age_chart.h"

namespace tolvane::ui {

class AgeChartView final : public QWidget {
    Q_OBJECT
  public:
    explicit AgeChartView(QWidget* parent = nullptr);

    void SetChart(AgeChart chart);
    void Clear();

    // The bars as shown: years, the unknown bar (only when some file's time
    // is unknown), then months.
    int BarCount() const { return static_cast<int>(bars_.size()); }
    const AgeBar& BarAt(int i) const { return bars_[static_cast<std::size_t>(i)].bar; }
    QRect BarRect(int i) const;
    // "2024: 1.23 GiB, 12.5% of 9.80 GiB, 1,024 files": what a bar's tooltip
    // and the screen reader say.
    QString BarText(int i) const;
    QString BarLabel(int i) const { return bars_[static_cast<std::size_t>(i)].label; }
    // Whether the bar's label is written under it, and where: labels that
    // would touch their neighbours are left out.
    bool LabelShown(int i) const { return bars_[static_cast<std::size_t>(i)].labelled; }
    QRectF LabelRect(int i) const { return bars_[static_cast<std::size_t>(i)].labelRect; }
    int FocusedBar() const { return focused_; }

    QSize sizeHint() const override { return {400, 300}; }
    QSize minimumSizeHint() const override { return {200, 160}; }

  signals:
    // A bar was clicked (or Enter pressed on it); `label` names its period.
    void BarChosen(const tolvane::AgeBar& bar, const QString& label);

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    struct Bar {
        AgeBar bar;
        QString label;  // under the bar: "2024", "Mar", "?"
        QString name;   // the period in words: "2024", "March 2025", "Unknown time"
        bool monthly = false;
        QRectF slot;    // the bar's column, the whole height of its chart
        QRectF filled;  // the part drawn
        QRectF labelRect;
        bool labelled = false;
    };
    void Lay();
    void LayLabels(std::size_t first, std::size_t count);
    int BarAtPoint(QPointF p) const;
    void Focus(int i);

    AgeChart chart_;
    std::vector<Bar> bars_;
    std::size_t yearBars_ = 0;  // the years' and the unknown bar
    QRectF yearsArea_;
    QRectF monthsArea_;
    int focused_ = -1;
};

}  // namespace tolvane::ui
