// A narrow tree keeps room for its names. The Directory column comes after
// the numbers, so in a small window the numbers' columns would fill the tree
// and push every name out of sight. There the Share bar, the counts and Last
// Modified give up width, in that order and each only down to what keeps its
// header readable and its widest value whole (a time shows its date alone,
// then in digits, see TimeDelegate), until the names have a third of the
// tree; Size keeps its width, and a count wider than its column widens it.
// Wider again, every column gets back the width it had, whether the window
// set it or the user did.
#pragma once

#include <QObject>
#include <QTimer>
#include <array>

#include "ui/tree/tree_columns.h"

class QTreeView;

namespace tolvane::ui {

class TreeColumnFit final : public QObject {
    Q_OBJECT
  public:
    // Takes the columns' widths now as their own; made a child of `tree`.
    explicit TreeColumnFit(QTreeView& tree);

    // The widths for the tree's present width.
    void Fit();
    // The width `column` has when the tree is wide enough (its width now
    // when `tree` has no fit).
    static int OwnWidth(const QTreeView& tree, int column);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    int Floor(int column) const;
    // What the column's widest value needs (a time in its shortest form).
    int ValuesWidth(int column) const;

    QTreeView& tree_;
    // Each column's width as last set by anyone but this fit.
    std::array<int, kTreeColumnCount> own_{};
    bool fitting_ = false;
    // A column's width changed by others fits the rest again, once per turn.
    QTimer again_;
};

}  // namespace tolvane::ui
