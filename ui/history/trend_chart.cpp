/*
 * Draws a directory's totals over its remembered runs as a line chart, and turns mouse and key
 * input into choosing one run. SetPoints replaces the data and clears the hover. Painting, hit
 * testing and the tooltip all place points through PointAt, which rebuilds PlotArea (from the font
 * and widget size) and AxisTop (from the largest total) on every call, so nothing about geometry
 * is cached. hovered_ is the one piece of state shared by painting, mouse, key and tooltip
 * handling, and outside SetPoints it changes only through SetHovered. PointChosen carries an index
 * into the current points, so it stays meaningful only until the next SetPoints.
 */
#include "ui/history/trend_chart.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "format/binary_size.h"
#include "history/run_times.h"
#include "ui/base/bytes_text.h"

namespace tolvane::ui {
namespace {

// paintEvent draws kGridLines + 1 lines, the baseline included, and labels each one with top × g /
// kGridLines.
constexpr int kGridLines = 4;
// PointNear starts its best distance at this value, so a point exactly 8 px away still counts;
// anything farther gives -1.
constexpr double kReach = 8.0;  // pixels from a point that still hover it

QString SizeText(std::uint64_t bytes) { return BytesText(FormatBinarySize(bytes)); }

// The date of a run for the time axis.
QString DateText(std::int64_t seconds) { return BytesText(RunTimeText(seconds).substr(0, 10)); }

}  // namespace

TrendChart::TrendChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("trendChart"));
    // Without tracking, mouseMoveEvent arrives only while a button is held, so the hover would not
    // follow the pointer.
    setMouseTracking(true);
    // StrongFocus lets the chart take focus by Tab or by click, so keyPressEvent receives the
    // arrow keys and Enter.
    setFocusPolicy(Qt::StrongFocus);
    // Enter chooses the point the keys reached, not the window's button.
    setProperty("keepsEnter", true);
    // Base with auto-fill paints the background before paintEvent, which draws no background of
    // its own.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

// The old hovered index may not exist in the new list, so the hover goes back to none.
void TrendChart::SetPoints(std::vector<HistoryDatabase::TrendPoint> points) {
    points_ = std::move(points);
    hovered_ = -1;
    update();
}

// Worked example: the largest total is 1,500,000. The scale loop passes 1024 and stops at 1048576,
// giving inUnit ≈ 1.430 and step 1. The first multiple at or above 1.430 × 1.05 ≈ 1.502 is 1.6, so
// the top is 1.6 × 1048576, truncated to 1677721.
std::uint64_t TrendChart::AxisTop() const {
    std::uint64_t high = 0;
    for (const auto& p : points_) high = std::max(high, p.total);
    // The top is the first multiple of 10^k × 1024^j from a short list a
    // little above the largest total, each a multiple of 4 quarters that
    // read as short numbers on the axis' lines.
    if (high == 0) return 1024;
    std::uint64_t scale = 1;
    while (high / scale >= 1024 && scale <= UINT64_MAX / 1024 / 1024) scale *= 1024;
    const double inUnit = static_cast<double>(high) / static_cast<double>(scale);
    double step = 1;
    while (step * 10 <= inUnit) step *= 10;
    // inUnit < 10 steps, so a little above it is below 20.
    double multiple = 20;
    // The first m whose m × step is at least 5% above inUnit wins. For example, inUnit 9.8 with
    // step 1 needs 10.29, so 10 is too small and 12 is chosen.
    for (double m : {1.0, 1.2, 1.6, 2.0, 2.4, 3.2, 4.0, 5.0, 6.0, 8.0, 10.0, 12.0, 16.0}) {
        if (m * step >= inUnit * 1.05) {
            multiple = m;
            break;
        }
    }
    const double top = multiple * step * static_cast<double>(scale);
    // Tops at or above 1.8e19 are at or near the limit of uint64, so they become its maximum
    // instead of being converted.
    return top >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(top);
}

// The left margin fits the label "1023.9 MiB" plus a gap, the bottom leaves one text line for the
// dates, and the top leaves half a line so the top label is not clipped. Width and height never
// drop below 10, so even a tiny widget keeps an area to draw in.
QRectF TrendChart::PlotArea() const {
    const QFontMetrics m(font());
    const double left = m.horizontalAdvance(QStringLiteral("1023.9 MiB")) + 10.0;
    const double bottom = m.height() + 10.0;
    return QRectF(left, m.height() / 2.0 + 4.0, std::max(10.0, width() - left - 14.0),
                  std::max(10.0, height() - bottom - m.height() / 2.0 - 4.0));
}

// The front and back points mark the ends of the time axis, so points are expected in start-time
// order. For example, with the first start at 1000, the last at 2000 and this one at 1250, x lies
// a quarter of the way across. y rises from the bottom in proportion to total / AxisTop().
QPointF TrendChart::PointAt(int i) const {
    const QRectF area = PlotArea();
    const auto& p = points_[static_cast<std::size_t>(i)];
    const std::int64_t first = points_.front().run.facts.started;
    const std::int64_t last = points_.back().run.facts.started;
    // One run, or runs in one second: in the middle.
    const double x = last == first
                         ? area.center().x()
                         : area.left() + area.width() *
                                             static_cast<double>(p.run.facts.started - first) /
                                             static_cast<double>(last - first);
    const double y = area.bottom() -
                     area.height() * static_cast<double>(p.total) / static_cast<double>(AxisTop());
    return {x, y};
}

QString TrendChart::PointText(int i) const {
    const auto& p = points_[static_cast<std::size_t>(i)];
    const QString when = BytesText(RunTimeText(p.run.facts.started));
    if (!p.present) return when + QStringLiteral(": not there");
    return when + QStringLiteral(": ") + SizeText(p.total);
}

// Checks every point and keeps the nearest one within kReach. Because the test is <=, a later
// point at the same distance replaces an earlier one, so among overlapping points the last one
// wins.
int TrendChart::PointNear(QPointF at) const {
    int best = -1;
    double bestDistance = kReach;
    for (int i = 0; i < PointCount(); ++i) {
        const QPointF d = PointAt(i) - at;
        const double distance = std::hypot(d.x(), d.y());
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

// Returning early on an unchanged index avoids resetting the tooltip and repainting on every mouse
// move over the same point.
void TrendChart::SetHovered(int index) {
    if (index == hovered_) return;
    hovered_ = index;
    setToolTip(index < 0 ? QString() : PointText(index));
    update();
}

void TrendChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = PlotArea();
    const QFontMetrics m(font());
    const QColor grid = palette().color(QPalette::Mid);
    const QColor text = palette().color(QPalette::Text);

    // The total axis: its lines and their values.
    const std::uint64_t top = AxisTop();
    // g = 0 is the solid baseline at 0 and g = kGridLines is the top. With a top of 1677721, the
    // labels are made from 0, 419430, 838860, 1258290 and 1677721 bytes, each truncated.
    for (int g = 0; g <= kGridLines; ++g) {
        const double y = area.bottom() - area.height() * g / kGridLines;
        p.setPen(QPen(grid, 1, g == 0 ? Qt::SolidLine : Qt::DotLine));
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        const auto value = static_cast<std::uint64_t>(static_cast<double>(top) * g / kGridLines);
        p.setPen(text);
        p.drawText(QRectF(0, y - m.height() / 2.0, area.left() - 6, m.height()),
                   Qt::AlignRight | Qt::AlignVCenter, SizeText(value));
    }
    // The grid and its values are drawn even with no points, so an empty chart still shows an axis
    // from 0 up to 1024 bytes.
    if (points_.empty()) return;

    // The time axis: the first and the last run's dates.
    p.setPen(text);
    const double labelTop = area.bottom() + 4;
    p.drawText(QRectF(area.left(), labelTop, area.width(), m.height()),
               Qt::AlignLeft | Qt::AlignTop, DateText(points_.front().run.facts.started));
    // With a single point only its date is drawn, so the same date does not appear at both ends.
    if (points_.size() > 1) {
        p.drawText(QRectF(area.left(), labelTop, area.width(), m.height()),
                   Qt::AlignRight | Qt::AlignTop, DateText(points_.back().run.facts.started));
    }

    const QColor line = palette().color(QPalette::Highlight);
    QPainterPath path;
    // The line joins the points in list order.
    for (int i = 0; i < PointCount(); ++i) {
        if (i == 0)
            path.moveTo(PointAt(i));
        else
            path.lineTo(PointAt(i));
    }
    p.setPen(QPen(line, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    // The circles are drawn after the line so they sit on top of it. The hovered circle is larger
    // and, when present, filled with the text colour.
    for (int i = 0; i < PointCount(); ++i) {
        const bool hovered = i == hovered_;
        const bool present = points_[static_cast<std::size_t>(i)].present;
        p.setPen(QPen(line, 1.5));
        // A run where the directory was not there: a hollow point at 0.
        p.setBrush(present ? (hovered ? text : line) : palette().color(QPalette::Base));
        p.drawEllipse(PointAt(i), hovered ? 5.0 : 3.5, hovered ? 5.0 : 3.5);
    }
}

// Shows the tip at once rather than waiting for Qt's ToolTip event. Off a point, SetHovered(-1)
// has already emptied the tooltip text.
void TrendChart::mouseMoveEvent(QMouseEvent* event) {
    SetHovered(PointNear(event->position()));
    if (hovered_ >= 0) QToolTip::showText(event->globalPosition().toPoint(), toolTip(), this);
}

void TrendChart::mousePressEvent(QMouseEvent* event) {
    // Only a left click on a point chooses a run; a click between points leaves the hover as it
    // was.
    if (event->button() != Qt::LeftButton) return;
    const int index = PointNear(event->position());
    if (index < 0) return;
    SetHovered(index);
    emit PointChosen(index);
}

// Leaving the widget drops the hover, so no point stays enlarged.
void TrendChart::leaveEvent(QEvent*) { SetHovered(-1); }

void TrendChart::keyPressEvent(QKeyEvent* event) {
    if (points_.empty()) return QWidget::keyPressEvent(event);
    // With no hover, Left picks the first point and Right picks the last; both stop at the ends.
    // Enter with nothing hovered is consumed but emits nothing.
    switch (event->key()) {
        case Qt::Key_Left:
            SetHovered(hovered_ <= 0 ? 0 : hovered_ - 1);
            break;
        case Qt::Key_Right:
            SetHovered(hovered_ < 0 ? PointCount() - 1 : std::min(PointCount() - 1, hovered_ + 1));
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (hovered_ >= 0) emit PointChosen(hovered_);
            break;
        default:
            return QWidget::keyPressEvent(event);
    }
}

// When the pointer rests, Qt sends a ToolTip event. The point is looked up again at the event's
// position instead of trusting toolTip(). Between points the tip is hidden and the event ignored,
// so no stale text is shown.
bool TrendChart::event(QEvent* event) {
    // The tooltip follows the point under the mouse, none between points.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = PointNear(help->pos());
        if (index < 0) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        QToolTip::showText(help->globalPos(), PointText(index), this);
        return true;
    }
    return QWidget::event(event);
}

}  // namespace tolvane::ui
