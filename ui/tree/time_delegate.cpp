#include "ui/tree/time_delegate.h"

#include <QApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QLocale>
#include <QStyle>
#include <algorithm>

namespace tolvane::ui {

namespace {

// The room a cell's text has: the cell less the style's margins either side.
int TextRoom(const QStyleOptionViewItem& option) {
    const QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, option.widget) + 1;
    return option.rect.width() - 2 * margin;
}

// The locale's short date with a month's name as its number and the year in
// two digits: "d MMM yyyy" as "d/MM/yy".
QString NumericDateFormat() {
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QStringLiteral("MMM"))) return format;
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MM"))
        .replace(QStringLiteral("MMM"), QStringLiteral("MM"))
        .replace(QStringLiteral("yyyy"), QStringLiteral("yy"))
        .replace(QLatin1Char(' '), QLatin1Char('/'));
    return format;
}

}  // namespace

QStringList TimeForms(FileTime time) {
    const QDateTime at = QDateTime::fromSecsSinceEpoch(time);
    const QLocale locale;
    return {locale.toString(at, QLocale::ShortFormat),
            locale.toString(at.date(), QLocale::ShortFormat),
            locale.toString(at.date(), NumericDateFormat())};
}

int NarrowestTimeWidth(const QFontMetrics& metrics) {
    // Each month's 28th in 2026 at 23:59:59: the widest day, hour and month.
    int widest = 0;
    for (int month = 1; month <= 12; ++month) {
        const QDateTime at(QDate(2026, month, 28), QTime(23, 59, 59));
        widest =
            std::max(widest, metrics.horizontalAdvance(TimeForms(at.toSecsSinceEpoch()).last()));
    }
    return widest + 16;
}

void TimeDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant time = index.data(kTimeRole);
    if (!time.isValid()) return;
    const QStringList forms = TimeForms(time.toLongLong());
    const int room = TextRoom(*option);
    for (const QString& form : forms) {
        if (option->fontMetrics.horizontalAdvance(form) <= room) {
            option->text = form;
            return;
        }
    }
    option->text = forms.last();
}

}  // namespace tolvane::ui
