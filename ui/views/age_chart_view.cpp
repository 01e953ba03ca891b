/*
 * Paints a two-part bar chart of space by modification time. SetChart turns the chart into one
 * list of bars: years, then an unknown bar when some files have no time, then months. Lay places
 * them in an upper and a lower area, and LayLabels decides which labels fit. paintEvent, the
 * tooltip, hit testing and keyboard focus all read these laid-out rectangles, so Lay must run
 * after every new chart and every resize. Clicks, Enter and Space report the chosen bar through
 * BarChosen.
 */
#include "ui/views/age_chart_view.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <limits>

#include "ui/views/file_view_parts.h"

namespace tolvane::ui {

namespace {

// One line of title above each chart; Lay reserves it and paintEvent writes the title into it.
constexpr int kTitleLines = 1;
// One fill colour each for year bars, month bars and the bar with year 0, chosen in paintEvent.
constexpr QRgb kYearColour = 0xff3a6ea5;
constexpr QRgb kMonthColour = 0xff4a9a6a;
constexpr QRgb kUnknownColour = 0xff9a9a9a;

}  // namespace

AgeChartView::AgeChartView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ageChart"));
    // Strong focus lets the arrow keys and Enter reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Space by last modification"));
    setProperty("keepsEnter", true);
}

void AgeChartView::SetChart(AgeChart chart) {
    chart_ = std::move(chart);
    bars_.clear();
    auto add = [this](const AgeBar& bar, QString label, QString name, bool monthly) {
        Bar& b = bars_.emplace_back();
        b.bar = bar;
        b.label = std::move(label);
        b.name = std::move(name);
        b.monthly = monthly;
    };
    const QLocale locale;
    for (const AgeBar& y : chart_.years)
        add(y, QString::number(y.year), QString::number(y.year), false);
    if (chart_.unknown.files > 0)
        add(chart_.unknown, QStringLiteral("?"), QStringLiteral("Unknown time"), false);
    // yearBars_ marks where the upper chart ends: the year bars and the unknown bar, if any, go
    // above and the months below.
    yearBars_ = bars_.size();
    for (const AgeBar& m : chart_.months) {
        add(m, locale.monthName(m.month, QLocale::ShortFormat),
            locale.monthName(m.month) + QLatin1Char(' ') + QString::number(m.year), true);
    }
    // Old focus indices may not match the new bars, so focus starts over.
    focused_ = -1;
    Lay();
    update();
}

void AgeChartView::Clear() {
    // No Lay is needed: with no bars, paintEvent only fills the background.
    chart_ = {};
    bars_.clear();
    yearBars_ = 0;
    focused_ = -1;
    update();
}

QRect AgeChartView::BarRect(int i) const {
    return bars_[static_cast<std::size_t>(i)].slot.toAlignedRect();
}

QString AgeChartView::BarText(int i) const {
    const Bar& b = bars_[static_cast<std::size_t>(i)];
    return b.name + QStringLiteral(": ") + SizeText(b.bar.total) + QStringLiteral(", ") +
           ShareText(b.bar.total, chart_.total) + QStringLiteral(" of ") + SizeText(chart_.total) +
           QStringLiteral(", ") + CountText(b.bar.files) +
           (b.bar.files == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
}

void AgeChartView::Lay() {
    if (bars_.empty()) return;
    const QFontMetricsF fm(font());
    const double line = fm.height();
    const double margin = line / 2;
    const QRectF all = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    // Example: with a 20-pixel line, a 400-pixel-high widget gives a margin of 10, an all that is
    // 380 high and a half of 185. Each area is then 185 - 40 = 145 high, with the years' area
    // starting at 30 and the months' at 10 + 185 + 10 + 20 = 225.
    const double half = (all.height() - margin) / 2;
    // Each chart: a title line, the bars, a line of labels below.
    yearsArea_ = QRectF(all.left(), all.top() + line * kTitleLines, all.width(),
                        std::max(0.0, half - line * (kTitleLines + 1)));
    monthsArea_ = QRectF(all.left(), all.top() + half + margin + line * kTitleLines, all.width(),
                         std::max(0.0, half - line * (kTitleLines + 1)));
    auto lay = [&](const QRectF& area, std::size_t first, std::size_t count) {
        if (count == 0) return;
        // Starting at 1 keeps the division below defined when every total is 0.
        std::uint64_t most = 1;
        for (std::size_t i = first; i < first + count; ++i)
            most = std::max(most, bars_[i].bar.total);
        // The area is shared evenly: twelve months over 300 pixels get 25 each, drawn 21 wide
        // after a 4-pixel gap.
        const double width = area.width() / static_cast<double>(count);
        for (std::size_t i = first; i < first + count; ++i) {
            Bar& b = bars_[i];
            const double x = area.left() + width * static_cast<double>(i - first);
            // The slot reaches one line below the area to take in the label row, so clicks and
            // tooltips on a label find its bar.
            b.slot = QRectF(x, area.top(), width, area.height() + line);
            // Heights scale to the largest bar: a bar with half its total fills half the area.
            const double h =
                area.height() * static_cast<double>(b.bar.total) / static_cast<double>(most);
            const double gap = std::min(4.0, width / 5);
            // Any space at all shows as a sliver.
            const double shown = b.bar.total == 0 ? 0.0 : std::max(2.0, h);
            b.filled =
                QRectF(x + gap / 2, area.bottom() - shown, std::max(1.0, width - gap), shown);
        }
    };
    lay(yearsArea_, 0, yearBars_);
    lay(monthsArea_, yearBars_, bars_.size() - yearBars_);
    LayLabels(0, yearBars_);
    LayLabels(yearBars_, bars_.size() - yearBars_);
}

void AgeChartView::LayLabels(std::size_t first, std::size_t count) {
    // From the right: the newest bar (or the unknown one) always has its
    // label, and each label further left only when it keeps a gap to the
    // last one written.
    const QFontMetricsF fm(font());
    constexpr double kLabelGap = 6;
    double leftmost = std::numeric_limits<double>::infinity();
    // Walks from the last bar back to the first. The post-decrement test stops at first without
    // wrapping when first is 0, and does nothing when count is 0.
    for (std::size_t i = first + count; i-- > first;) {
        Bar& b = bars_[i];
        const double width = fm.horizontalAdvance(b.label);
        // Centred under the slot in its last line, the one Lay added below the area.
        b.labelRect = QRectF(b.slot.center().x() - width / 2, b.slot.bottom() - fm.height(), width,
                             fm.height());
        // Example: if the last label written starts at 104, a label ending at 100 is left out
        // since 106 > 104, while one ending at 98 is written.
        b.labelled = b.labelRect.right() + kLabelGap <= leftmost;
        if (b.labelled) leftmost = b.labelRect.left();
    }
}

void AgeChartView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Every rectangle depends on the widget's size, so the bars are laid out again.
    Lay();
}

void AgeChartView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The background is filled even with no bars, so a cleared chart shows blank.
    p.fillRect(rect(), palette().base());
    p.setPen(palette().color(QPalette::Text));
    if (bars_.empty()) return;
    const QFontMetricsF fm(font());
    const double line = fm.height();
    auto title = [&](const QRectF& area, const QString& text) {
        p.setPen(palette().color(QPalette::Text));
        p.drawText(QRectF(area.left(), area.top() - line, area.width(), line),
                   Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    title(yearsArea_, QStringLiteral("By year of last modification"));
    title(monthsArea_, QStringLiteral("The last twelve months"));
    p.setFont(font());
    for (std::size_t i = 0; i < bars_.size(); ++i) {
        const Bar& b = bars_[i];
        // A bar with year 0 takes the unknown colour whether it sits among the years or the
        // months.
        const QColor colour = QColor::fromRgb(b.bar.year == 0 ? kUnknownColour
                                              : b.monthly     ? kMonthColour
                                                              : kYearColour);
        p.fillRect(b.filled, colour);
        if (b.labelled) {
            p.setPen(palette().color(QPalette::Text));
            // TextDontClip lets a label wider than its slot spill over instead of being cut.
            p.drawText(b.labelRect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextDontClip,
                       b.label);
        }
        // The focus frame shows only while the widget itself has focus; the inset keeps the
        // 2-pixel pen inside the slot.
        if (static_cast<int>(i) == focused_ && hasFocus()) {
            p.setPen(QPen(palette().color(QPalette::Highlight), 2, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(b.slot.adjusted(1, 1, -1, -1));
        }
    }
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(yearsArea_.bottomLeft(), yearsArea_.bottomRight());
    p.drawLine(monthsArea_.bottomLeft(), monthsArea_.bottomRight());
}

int AgeChartView::BarAtPoint(QPointF point) const {
    for (std::size_t i = 0; i < bars_.size(); ++i) {
        // The first slot containing the point wins; -1 means none.
        if (bars_[i].slot.contains(point)) return static_cast<int>(i);
    }
    return -1;
}

bool AgeChartView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int i = BarAtPoint(help->pos());
        if (i < 0) {
            QToolTip::hideText();
            // Off the bars, any shown tooltip is hidden, yet the event is still reported as
            // handled.
            event->ignore();
        } else {
            // Passing the bar's rectangle makes Qt hide the tooltip once the pointer leaves that
            // bar.
            QToolTip::showText(help->globalPos(),
                               BarText(i) + QStringLiteral("\nClick to list its largest files."),
                               this, BarRect(i));
        }
        return true;
    }
    return QWidget::event(event);
}

void AgeChartView::Focus(int i) {
    if (bars_.empty()) return;
    // Clamping keeps keys at the ends harmless, so Right on the last bar stays there; screen
    // readers get the focused bar's text through the description.
    focused_ = std::clamp(i, 0, BarCount() - 1);
    setAccessibleDescription(BarText(focused_));
    update();
}

void AgeChartView::mousePressEvent(QMouseEvent* event) {
    // Only the left button chooses; clicks off the bars are ignored.
    if (event->button() != Qt::LeftButton) return;
    const int i = BarAtPoint(event->position());
    if (i < 0) return;
    Focus(i);
    emit BarChosen(BarAt(i), bars_[static_cast<std::size_t>(i)].name);
}

void AgeChartView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Left:
            // With nothing focused, Left starts at the first bar; Right from -1 also gives 0.
            Focus(focused_ < 0 ? 0 : focused_ - 1);
            return;
        case Qt::Key_Right:
            Focus(focused_ + 1);
            return;
        case Qt::Key_Home:
            Focus(0);
            return;
        case Qt::Key_End:
            // Focus returns at once when there are no bars, so End does nothing on an empty chart.
            Focus(BarCount() - 1);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // Enter and Space do nothing until a bar has focus.
            if (focused_ >= 0) {
                emit BarChosen(BarAt(focused_), bars_[static_cast<std::size_t>(focused_)].name);
            }
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

}  // namespace tolvane::ui
