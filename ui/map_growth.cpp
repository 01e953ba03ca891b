/*
 * Adds a checkable View menu action that colours the map by each directory's growth while the
 * window compares with a data file. GrowthOf copies the comparison's growth of every directory
 * into one vector indexed by directory number, which becomes the map's GrowthColours. The action
 * is enabled only while comparing. Both toggling it and each ComparisonChanged run the same apply
 * step, which gives the map fresh growth colours when the action is checked and a comparison
 * exists, and clears them otherwise.
 */
#include "ui/map_growth.h"

#include <QAction>
#include <QMenu>
#include <memory>
#include <vector>

#include "ui/compare_controller.h"
#include "ui/map_view.h"

namespace tolvane::ui {
namespace {

// The map numbers directories as the run found them, as the tree does.
std::shared_ptr<const map::GrowthColours> GrowthOf(const TreeComparison& comparison,
                                                   std::size_t directories) {
    // One entry per directory, starting at zero; `directories` is the comparison's Size.
    std::vector<float> growth(directories);
    for (std::size_t dir = 0; dir < directories; ++dir)
        growth[dir] = comparison.Growth(static_cast<NodeId>(dir));
    return std::make_shared<const map::GrowthColours>(std::move(growth));
}

}  // namespace

QAction* AddMapGrowthAction(QMenu& view, MapView& map, CompareController& compare) {
    auto* action = new QAction(QStringLiteral("Colour Map by &Growth"), &view);
    action->setObjectName(QStringLiteral("actionMapByGrowth"));
    action->setCheckable(true);
    action->setEnabled(false);
    action->setToolTip(QStringLiteral("While comparing with a data file"));
    view.addAction(action);
    auto apply = [action, &map, &compare] {
        const TreeComparison* comparison = compare.Comparison();
        // Checked but with no comparison, the map goes back to colouring by file type.
        if (action->isChecked() && comparison) {
            map.SetGrowth(GrowthOf(*comparison, comparison->Size()));
        } else {
            map.SetGrowth(nullptr);
        }
    };
    QObject::connect(action, &QAction::toggled, &map, apply);
    QObject::connect(&compare, &CompareController::ComparisonChanged, &map,
                     [action, apply](bool comparing) {
                         action->setEnabled(comparing);
                         // Made anew (Walk Again) it stays on; ended, it goes.
                         if (!comparing && action->isChecked()) {
                             // The blocker keeps toggled from running apply as well; apply is
                             // called once, just below.
                             const QSignalBlocker block(action);
                             action->setChecked(false);
                         }
                         // Still comparing after a remade comparison, a checked action takes the
                         // new comparison's growth here.
                         apply();
                     });
    return action;
}

}  // namespace tolvane::ui
