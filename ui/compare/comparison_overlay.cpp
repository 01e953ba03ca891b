/*
 * Fills the Change column's cells from a TreeComparison. For each role it gives the signed change
 * text, its colour and boldness, the bar's length and colour, and a tooltip with both totals and
 * the counts of directories that came and went below. ChangeCellText is also used by the map's
 * tooltips, so both describe a change in the same words. Nothing is cached: each call reads the
 * comparison again. The overlay holds only references to the comparison and the tree, which must
 * outlive it.
 */
#include "ui/compare/comparison_overlay.h"

#include <QColor>
#include <QFont>
#include <cmath>
#include <limits>

#include "format/binary_size.h"
#include "ui/tree/tree_columns.h"

namespace tolvane::ui {
namespace {

// The number follows the listing pattern with the user's separators. A non-empty unit suffix is
// added after a space, and an empty one leaves the bare number.
QString Number(std::uint64_t value, const NumberSeparators& seps, std::string_view suffix) {
    QString text = QString::fromStdString(FormatNumber(value, patterns::kListing, seps));
    if (!suffix.empty())
        text += QLatin1Char(' ') + QString::fromLatin1(suffix.data(), int(suffix.size()));
    return text;
}

}  // namespace

QString ChangeCellText(const TreeComparison& comparison, NodeId node, std::string_view decimal) {
    if (!comparison.Known(node)) return QStringLiteral("new");
    const std::uint64_t now = comparison.Now(node);
    const std::uint64_t then = comparison.Then(node);
    // The magnitude is taken before the sign so the unsigned subtraction never wraps; e.g. now 300
    // and then 500 give 200, and the sign below becomes "-".
    const std::uint64_t units = now > then ? now - then : then - now;
    // Both totals are in the data file's unit; a change that rounds past
    // 2^64 bytes is shown as the largest.
    const std::uint64_t divisor = comparison.Unit().divisor;
    // Comparing units with max/divisor before multiplying keeps the product from wrapping; e.g. 3
    // units at a divisor of 1024 give 3072 bytes.
    const std::uint64_t bytes = units > std::numeric_limits<std::uint64_t>::max() / divisor
                                    ? std::numeric_limits<std::uint64_t>::max()
                                    : units * divisor;
    // Equal totals get no sign, so an unchanged directory reads as a bare size.
    QString text = now > then ? QStringLiteral("+") : now < then ? QStringLiteral("-") : QString();
    return text + QString::fromStdString(FormatBinarySize(bytes, decimal));
}

// Known and Growth are read once per call, before the switch, because several roles below need
// them.
QVariant ComparisonOverlay::Cell(NodeId node, int role) const {
    const bool known = comparison_.Known(node);
    const float growth = comparison_.Growth(node);
    switch (role) {
        case Qt::DisplayRole:
            return ChangeCellText(comparison_, node, seps_.decimal);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::ForegroundRole:
            // A new directory takes the new colour whatever its growth. Zero growth returns an
            // empty variant, so the view's default colour shows.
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
            // The bar's length is the growth's magnitude in thousandths, with the sign dropped;
            // e.g. growth -0.25 gives 250, and the bar colour shows the direction.
            return static_cast<int>(std::lround(std::fabs(growth) * 1000.0f));
        case kBarColourRole:
            // Zero growth counts as grown for the bar, unlike the text colour above, which leaves
            // zero uncoloured.
            return growth >= 0 ? (known ? kGrownColour : kNewColour) : kShrunkColour;
        case Qt::ToolTipRole: {
            const std::string_view suffix = tree_.Unit().suffix;
            QString tip = !known ? QStringLiteral("New since the data file: %1")
                                       .arg(Number(comparison_.Now(node), seps_, suffix))
                                 : QStringLiteral("Now: %1\nIn the data file: %2\nChange: %3")
                                       .arg(Number(comparison_.Now(node), seps_, suffix),
                                            Number(comparison_.Then(node), seps_, suffix),
                                            ChangeCellText(comparison_, node, seps_.decimal));
            // A total that stayed the same can hide a rename below it.
            const std::uint32_t added = comparison_.NewBelow(node);
            const std::uint32_t gone = comparison_.GoneBelowCount(node);
            // The extra line appears only when something came or went below; 0 new and 0 gone
            // leave the tip at its totals.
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
