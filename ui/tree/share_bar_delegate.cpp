#include "ui/tree/share_bar_delegate.h"

#include <QApplication>
#include <QPainter>

#include "ui/tree/tree_columns.h"

namespace tolvane::ui {
namespace {

constexpr int kBarWidth = 60;
constexpr int kShortestBar = 16;
constexpr int kGap = 4;

}  // namespace

void ShareBarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const int permille = index.data(kSharePermilleRole).toInt();
    if (permille < 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The row's background and selection as any other cell.
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const QRect cell = opt.rect.adjusted(kGap, 0, -kGap, 0);
    // The text has the room it needs; the bar what is left, up to its own
    // length, and none when that would be too short to read.
    const int textWidth = QFontMetrics(opt.font).horizontalAdvance(text);
    int barWidth = std::min(kBarWidth, cell.width() - textWidth - kGap);
    if (barWidth < kShortestBar) barWidth = 0;
    painter->save();
    if (barWidth > 0) {
        const int barHeight = std::max(4, cell.height() / 2);
        const QRect frame(cell.left(), cell.top() + (cell.height() - barHeight) / 2, barWidth,
                          barHeight);
        painter->setPen(opt.palette.color(QPalette::Mid));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(frame.adjusted(0, 0, -1, -1));
        const int filled = (frame.width() - 2) * permille / 1000;
        if (filled > 0) {
            const QVariant colour = index.data(kBarColourRole);
            painter->fillRect(QRect(frame.left() + 1, frame.top() + 1, filled, frame.height() - 2),
                              colour.isValid() ? colour.value<QColor>() : QColor(0x20, 0x50, 0x90));
        }
    }
    const bool selected = opt.state & QStyle::State_Selected;
    painter->setFont(opt.font);  // the cell's own (a comparison's "new" is bold)
    painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QRect textRect = cell.adjusted(barWidth > 0 ? barWidth + kGap : 0, 0, 0, 0);
    painter->drawText(textRect, Qt::AlignRight | Qt::AlignVCenter, text);
    painter->restore();
}

QSize ShareBarDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Room for the bar beside the cell's own text (a change may be long),
    // and at least for a full share's.
    const int text = std::max(option.fontMetrics.horizontalAdvance(QStringLiteral("100.0%")),
                              option.fontMetrics.horizontalAdvance(index.data().toString()));
    size.setWidth(std::max(size.width(), kBarWidth + text + 3 * kGap));
    return size;
}

int ShareBarDelegate::NarrowestWidth(const QFontMetrics& metrics) {
    return kShortestBar + metrics.horizontalAdvance(QStringLiteral("100.0%")) + 3 * kGap;
}

}  // namespace tolvane::ui
