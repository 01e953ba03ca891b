// The Share column: a bar as long as the directory's part of its parent's
// total, with the percentage beside it.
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
