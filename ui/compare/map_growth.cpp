/*
 * Adds the checkable Colour Map by Growth command and keeps the map's tile colours in step with
 * the comparison. A growth value for each map directory is gathered through the MapTreeLink into a
 * shared GrowthColours. A tooltip callback then describes each tile's directory with
 * ChangeCellText. The command follows ComparisonChanged: it is enabled while comparing, unchecked
 * silently when comparing ends, and the colours are reapplied each time.
 */
#include "ui/compare/map_growth.h"

#include <QAction>
#include <QMenu>
#include <memory>
#include <vector>

#include "ui/compare/compare_controller.h"
#include "ui/compare/comparison_overlay.h"
#include "ui/map/map_tree_link.h"
#include "ui/map/map_view.h"

namespace tolvane::ui {
namespace {

// By the map's own directory numbers; a directory walked again since the map
// was made is no longer in the tree and shows unchanged.
std::shared_ptr<const map::GrowthColours> GrowthOf(const TreeComparison& comparison,
                                                   const MapTreeLink& link) {
    // Each entry starts at 0, so a directory with no node, or with a node past the comparison's
    // size, shows as unchanged.
    std::vector<float> growth(link.Size());
    for (DirIndex dir = 0; dir < link.Size(); ++dir) {
        const NodeId node = link.NodeOf(dir);
        if (node != kNoNode && node < comparison.Size()) growth[dir] = comparison.Growth(node);
    }
    return std::make_shared<const map::GrowthColours>(std::move(growth));
}

}  // namespace

QAction* AddMapGrowthAction(QMenu& view, MapView& map, CompareController& compare,
                            const MapTreeLink& link) {
    auto* action = new QAction(QStringLiteral("Colour Map by &Growth"), &view);
    action->setObjectName(QStringLiteral("actionMapByGrowth"));
    action->setCheckable(true);
    action->setEnabled(false);
    action->setToolTip(QStringLiteral("While comparing with a data file"));
    view.addAction(action);
    // Shared by the toggle and the comparison signal. It asks the controller for the current
    // comparison on every call instead of keeping one.
    auto apply = [action, &map, &compare, &link] {
        const TreeComparison* comparison = compare.Comparison();
        if (action->isChecked() && comparison) {
            // The callback keeps the comparison pointer it was made with. The check below makes it
            // return empty text once the controller holds another comparison or none.
            map.SetGrowth(GrowthOf(*comparison, link), [comparison, &link, &compare](DirIndex dir) {
                // The comparison this was made with, while it is shown.
                if (compare.Comparison() != comparison) return QString();
                const NodeId node = link.NodeOf(dir);
                if (node == kNoNode || node >= comparison->Size()) return QString();
                if (!comparison->Known(node))
                    return QStringLiteral("Its directory is new since the data file");
                if (comparison->Now(node) == comparison->Then(node))
                    return QStringLiteral("Its directory is unchanged since the data file");
                return QStringLiteral("Its directory: %1 since the data file")
                    .arg(ChangeCellText(*comparison, node, "."));
            });
        } else {
            map.SetGrowth(nullptr);
        }
    };
    // The map is the connection's context, so the connection ends when the map is destroyed.
    QObject::connect(action, &QAction::toggled, &map, apply);
    QObject::connect(&compare, &CompareController::ComparisonChanged, &map,
                     [action, apply](bool comparing) {
                         action->setEnabled(comparing);
                         // Made anew (Walk Again) it stays on; ended, it goes.
                         if (!comparing && action->isChecked()) {
                             // Blocking toggled stops apply from running from the uncheck; it then
                             // runs once, just below.
                             const QSignalBlocker block(action);
                             action->setChecked(false);
                         }
                         apply();
                     });
    return action;
}

}  // namespace tolvane::ui
