// The Trend tab's chart: a directory's total at each remembered run, on a
// time axis (runs far apart in time stand far apart) against a total axis
// in the tree's binary units. Painted here; hovering a point shows its run
// and total, a click on a point (or Enter on the one the arrow keys chose)
// asks for the comparison with that run.
#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "history/history_database.h"

namespace tolvane::ui {

class TrendChart final : public QWidget {
    Q_OBJECT
  public:
    explicit TrendChart(QWidget* parent = nullptr);

    void SetPoints(std::vector<HistoryDatabase::TrendPoint> points);
    const std::vector<HistoryDatabase::TrendPoint>& Points() const { return points_; }
    int PointCount() const { return static_cast<int>(points_.size()); }
    // Where point `i` is drawn, in the widget's coordinates.
    QPointF PointAt(int i) const;
    // "2026-12-01T03:00:12: 1.50 MiB": the run and its total, as the tooltip
    // shows it ("not there" where the directory was not).
    QString PointText(int i) const;
    // The point under the mouse (or chosen by keys); -1 when none.
    int Hovered() const { return hovered_; }

    QSize sizeHint() const override { return {320, 200}; }
    QSize minimumSizeHint() const override { return {160, 100}; }

  signals:
    void PointChosen(int index);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

  private:
    QRectF PlotArea() const;
    // The point within reach of `at`, or -1.
    int PointNear(QPointF at) const;
    void SetHovered(int index);
    // The total axis' top: a round binary step above the largest total.
    std::uint64_t AxisTop() const;

    std::vector<HistoryDatabase::TrendPoint> points_;
    int hovered_ = -1;
};

}  // namespace tolvane::ui
