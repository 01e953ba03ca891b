/*
 * Builds the window's right-hand tab pane and wires its MapView to the menu, the tree and the
 * runs. MakeRightPane puts the text pane and a new map at fixed tab positions, and MapOf and the
 * View actions rely on those indexes. ConnectMapToTree links map and tree both ways through a
 * MapTreeLink, turning directory numbers into node ids and back, and keeps the map's measure in
 * step with the model's. MapRunStarting and MapRunEnded tell the map what to show before and after
 * each run.
 */
#include "ui/map/map_pane.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTreeView>

#include "model/directory_tree.h"
#include "ui/map/map_tree_link.h"
#include "ui/map/map_view.h"
#include "ui/tree/tree_model.h"

namespace tolvane::ui {

QTabWidget* MakeRightPane(QWidget* parent, QPlainTextEdit* contents) {
    auto* pane = new QTabWidget(parent);
    pane->setObjectName(QStringLiteral("tabPane"));
    pane->setDocumentMode(true);
    pane->addTab(contents, QStringLiteral("Contents"));
    // The tabs must be added in the order of kContentsTab and kMapTab, because MapOf casts
    // whatever sits at kMapTab to a MapView.
    pane->addTab(new MapView(pane), QStringLiteral("Map"));
    pane->setCurrentIndex(kContentsTab);
    return pane;
}

// Holds only for a pane built by MakeRightPane; static_cast does not check the widget's type.
MapView& MapOf(QTabWidget& pane) { return *static_cast<MapView*>(pane.widget(kMapTab)); }

void AddMapActions(QMenu& view, QTabWidget& pane) {
    QAction* contents = view.addAction(QStringLiteral("&Contents"));
    contents->setObjectName(QStringLiteral("actionContents"));
    contents->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    // The pane is the connection's context object, so the connection goes away with the pane and
    // the captured reference is not used after it.
    QObject::connect(contents, &QAction::triggered, &pane,
                     [&pane] { pane.setCurrentIndex(kContentsTab); });
    QAction* map = view.addAction(QStringLiteral("&Map"));
    map->setObjectName(QStringLiteral("actionMap"));
    map->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    QObject::connect(map, &QAction::triggered, &pane, [&pane] {
        pane.setCurrentIndex(kMapTab);
        // Focus moves to the map so Enter and Backspace reach its keyPressEvent at once.
        MapOf(pane).setFocus();
    });
}

void ConnectMapToTree(MapView& map, QTreeView& tree, DirectoryTreeModel& model,
                      const MapTreeLink& link, std::function<void(const QModelIndex&)> list) {
    QObject::connect(&map, &MapView::DirectoryClicked, &tree,
                     [&tree, &model, &link, list = std::move(list)](DirIndex dir) {
                         // A directory dropped by Walk Again has no node, and a node may have no
                         // model index; in either case the click leaves the tree alone.
                         const NodeId node = link.NodeOf(dir);
                         if (node == kNoNode) return;
                         const QModelIndex index = model.IndexOf(node);
                         if (!index.isValid()) return;
                         tree.setCurrentIndex(index);
                         tree.scrollTo(index);
                         // Runs only after the tree's current index is set, so the listing matches
                         // the selection.
                         list(index);
                     });
    // Follows the current index rather than the selection, so keyboard moves in the tree also
    // outline tiles; a node with no directory on the map leaves the outline where it was.
    QObject::connect(tree.selectionModel(), &QItemSelectionModel::currentChanged, &map,
                     [&map, &model, &link](const QModelIndex& current) {
                         const NodeId node = model.NodeOf(current);
                         if (node == kNoNode) return;
                         if (const std::optional<DirIndex> dir = link.DirOf(node))
                             map.SetSelected(*dir);
                     });
    QObject::connect(&model, &DirectoryTreeModel::MeasureChanged, &map,
                     [&map, &model] { map.SetMeasure(model.Tree().ShownMeasure()); });
}

void MapRunStarting(MapView& map) {
    map.ShowReason(QStringLiteral("The map appears when the run completes."));
}

void MapRunEnded(MapView& map, RunOutcome outcome, std::shared_ptr<const FileStore> files,
                 Measure shown) {
    switch (outcome) {
        case RunOutcome::kCompleted:
            map.SetFiles(std::move(files), shown);
            break;
        case RunOutcome::kCancelled:
            map.ShowReason(QStringLiteral("No map: the last run was cancelled."));
            break;
        case RunOutcome::kFailed:
            map.ShowReason(QStringLiteral("No map: the last run stopped on an error."));
            break;
        // A refused run changes nothing: the map keeps whatever it showed.
        case RunOutcome::kRefused:
            break;
    }
}

}  // namespace tolvane::ui
