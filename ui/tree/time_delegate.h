// A time column never cuts a date in the middle: a cell too narrow for the
// date and time shows the date alone, then the date with its month as a
// number and a two-digit year, whichever is the longest to fit.
#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

#include "base/file_time.h"

class QFontMetrics;

namespace tolvane::ui {

// The seconds since 1970 a time cell shows (a qint64); none when unknown.
inline constexpr int kTimeRole = Qt::UserRole + 34;

// The forms of `time`, longest first; the first is the locale's short date
// and time, as the cells' text has it.
QStringList TimeForms(FileTime time);

// What a column needs to show any date in its shortest form, margins
// included: no time column is made narrower.
int NarrowestTimeWidth(const QFontMetrics& metrics);

class TimeDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace tolvane::ui
