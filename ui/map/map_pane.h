// The window's right-hand pane as two tabs, Contents (the text pane as it
// always was, the default) and Map, and how the map meets the rest of the
// window: the View menu's commands, the tree's selection and the runs.
#pragma once

#include <QTabWidget>
#include <functional>
#include <memory>

#include "model/file_store.h"
#include "run/walk_run.h"

class QMenu;
class QModelIndex;
class QPlainTextEdit;
class QTreeView;

namespace tolvane::ui {

class DirectoryTreeModel;
class MapTreeLink;
class MapView;

inline constexpr int kContentsTab = 0;
inline constexpr int kMapTab = 1;
// The tree's current directory's entries as a table (FilesTab).
inline constexpr int kFilesTab = 2;

// Takes `contents` as its first tab and a new MapView as its second.
QTabWidget* MakeRightPane(QWidget* parent, QPlainTextEdit* contents);
MapView& MapOf(QTabWidget& pane);

// View > Contents (Ctrl+L) and View > Map (Ctrl+M).
void AddMapActions(QMenu& view, QTabWidget& pane);

// A click on the map selects and lists its directory in the tree; the tree's
// current directory is outlined on the map, and the map measures what the
// tree shows (length or space on disk). `link` says which node is which
// directory (it outlives the connections).
void ConnectMapToTree(MapView& map, QTreeView& tree, DirectoryTreeModel& model,
                      const MapTreeLink& link, std::function<void(const QModelIndex&)> list);

// Before a run: the map waits. After it: the completed run's map in the
// total shown, or why there is none.
void MapRunStarting(MapView& map);
void MapRunEnded(MapView& map, RunOutcome outcome, std::shared_ptr<const FileStore> files,
                 Measure shown);

}  // namespace tolvane::ui
