// The Change column: what each directory gained or lost since an earlier
// data file, over the Share column while a comparison is shown.
#pragma once

#include <QColor>
#include <QString>
#include <QVariant>

#include "compare/tree_comparison.h"
#include "format/numeric_pattern.h"
#include "ui/tree/tree_overlay.h"

namespace tolvane::ui {

// Grown in red, shrunk in green: the colours people read usage in.
inline const QColor kGrownColour{0xc0, 0x30, 0x30};
inline const QColor kShrunkColour{0x30, 0x90, 0x40};
inline const QColor kNewColour{0x20, 0x50, 0xb0};

// A directory's change as the Change column and the map say it: "new", "0 B",
// or signed in binary units with the unit named ("+1.50 MiB", "-300 B"), as
// the Size column shows totals, whatever unit the data file was written in.
QString ChangeCellText(const TreeComparison& comparison, NodeId node, std::string_view decimal);

class ComparisonOverlay final : public TreeOverlay {
  public:
    // `source` names the data file compared with.
    ComparisonOverlay(const TreeComparison& comparison, const DirectoryTree& tree,
                      NumberSeparators seps, QString source)
        : comparison_(comparison),
          tree_(tree),
          seps_(std::move(seps)),
          source_(std::move(source)) {}

    QString Title() const override { return QStringLiteral("Change"); }
    QString TitleToolTip() const override {
        return QStringLiteral("Change since the data file %1").arg(source_);
    }
    QVariant Cell(NodeId node, int role) const override;
    // Largest growth first (new directories by their whole total), the
    // largest shrinking last.
    bool Before(NodeId a, NodeId b) const override { return comparison_.GrewMore(a, b); }

  private:
    const TreeComparison& comparison_;
    const DirectoryTree& tree_;
    NumberSeparators seps_;
    QString source_;
};

}  // namespace tolvane::ui
