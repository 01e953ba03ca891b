// The Share column: a bar as long as the directory's part of its parent's
// total, with the percentage beside it. A comparison shown in the column's
// place draws its change the same way, in its own colours.
#pragma once

#include <QStyledItemDelegate>

namespace tolvane::ui {

class ShareBarDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // A cell this wide shows a full share's text with a short bar; a
    // narrower cell than the usual shortens the bar before the text.
    static int NarrowestWidth(const QFontMetrics& metrics);
};

}  // namespace tolvane::ui
