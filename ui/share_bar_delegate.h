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
};

}  // namespace tolvane::ui
