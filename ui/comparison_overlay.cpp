/*
 * Supplies the Change column's cells from a TreeComparison for each role. The text comes from the
 * comparison's own ChangeText with the user's separators. Colour and boldness depend on whether a
 * directory is new, grew or shrank, and the bar's length and colour follow its growth. The tooltip
 * gives both totals and what came and went below. Nothing is cached: each call reads the
 * comparison again.
 */
#include "ui/comparison_overlay.h"

#include <QColor>
#include <QFont>
#include <cmath>

#include "ui/tree_columns.h"

namespace tolvane::ui {
namespace {

// Formats the value with the listing pattern, then adds the unit suffix after a space when there
// is one.
QString Number(std::uint64_t value, const NumberSeparators& seps, std::string_view suffix) {
    QString text = QString::fromStdString(FormatNumber(value, patterns::kListing, seps));
    if (!suffix.empty())
        text += QLatin1Char(' ') + QString::fromLatin1(suffix.data(), int(suffix.size()));
    return text;
}

}  // namespace

QVariant ComparisonOverlay::Cell(NodeId node, int role) const {
    const bool known = comparison_.Known(node);
    const float growth = comparison_.Growth(node);
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(comparison_.ChangeText(node, seps_));
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::ForegroundRole:
            // Being new outweighs growth for the colour. Zero growth returns an empty variant,
            // which leaves the view's default colour.
            if (!known) return kNewColour;
            if (growth > 0) return kGrownColour;
            if (growth < 0) return kShrunkColour;
            return {};
        case Qt::FontRole:
            if (!known) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        case kSharePermilleRole:
            // The magnitude in thousandths, e.g. growth -0.25 gives 250; kBarColourRole carries
            // the direction.
            return static_cast<int>(std::lround(std::fabs(growth) * 1000.0f));
        case kBarColourRole:
            return growth >= 0 ? (known ? kGrownColour : kNewColour) : kShrunkColour;
        case Qt::ToolTipRole: {
            const std::string_view suffix = tree_.Unit().suffix;
            QString tip =
                !known ? QStringLiteral("New since the data file: %1")
                             .arg(Number(comparison_.Now(node), seps_, suffix))
                       : QStringLiteral("Now: %1\nIn the data file: %2\nChange: %3")
                             .arg(Number(comparison_.Now(node), seps_, suffix),
                                  Number(comparison_.Then(node), seps_, suffix),
                                  QString::fromStdString(comparison_.ChangeText(node, seps_)));
            // A total that stayed the same can hide a rename below it.
            const std::uint32_t added = comparison_.NewBelow(node);
            const std::uint32_t gone = comparison_.GoneBelowCount(node);
            // Only when something came or went below does the tip get the "Below it" line.
            if (added + gone > 0) {
                tip += QStringLiteral("\nBelow it: %1 new, %2 gone")
                           .arg(QString::number(added), QString::number(gone));
            }
            return tip;
        }
        default:
            return {};
    }
}

}  // namespace tolvane::ui
