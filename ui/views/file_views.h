// The tabs over a run's files beside Contents and Map: Largest Files, Types,
// Age and Find (Edit → Find, Ctrl+F), and how they meet the rest of the
// window. They show the last completed run's files in the total the tree
// shows (length or space on disk); while a run goes they say they fill when
// it ends. Choosing a file or directory in them selects it in the tree and
// outlines it on the map; a type selected picks its tiles out on the map.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include "run/walk_run.h"
#include "ui/views/file_view_parts.h"

class QMenu;
class QModelIndex;
class QTabWidget;
class QTreeView;

namespace tolvane {
struct FoundName;
class TreeComparison;
}  // namespace tolvane

namespace tolvane::ui {

class AgeTab;
class DirectoryTreeModel;
class FindTab;
class LargestFilesTab;
class MapTreeLink;
class MapView;
class TypesTab;

inline constexpr int kLargestFilesTab = 3;
inline constexpr int kTypesTab = 4;
inline constexpr int kAgeTab = 5;
inline constexpr int kFindTab = 6;

class FileViews final : public QObject {
    Q_OBJECT
  public:
    struct Parts {
        QTabWidget* pane = nullptr;
        QTreeView* tree = nullptr;
        DirectoryTreeModel* model = nullptr;
        const MapTreeLink* link = nullptr;
        MapView* map = nullptr;
        // Lists a directory in the Contents pane, as a click in the tree does.
        std::function<void(const QModelIndex&)> list;
        // The comparison the window holds (null when none), and when the
        // run it compares with was taken, if known.
        std::function<const TreeComparison*()> comparison;
        std::function<std::optional<FileTime>()> comparedTime;
    };
    // Adds the tabs to the pane after those it has.
    FileViews(Parts parts, QObject* parent);

    // Edit → Find (Ctrl+F) into `edit`.
    void AddFindAction(QMenu& edit);

    void RunStarting();
    // The run's files when it completed (otherwise null, and why).
    void RunEnded(RunOutcome outcome, std::shared_ptr<const FileStore> files);
    // Walk Again changed the tree under the views.
    void TreeChanged();
    // An earlier run is compared with this one, or no longer: the tabs show
    // what changed among the files (Parts::comparison says what).
    void SetComparing(bool comparing);

    LargestFilesTab* Largest() const { return largest_; }
    TypesTab* Types() const { return types_; }
    AgeTab* Age() const { return age_; }
    FindTab* Find() const { return find_; }

  private:
    // Every tab shown the files as they are now.
    void Refresh();
    void RevealDirectory(DirIndex dir);
    void RevealFile(FileRef file);
    void Reveal(const FoundName& found);
    void ListLargest(const FileFilter& filter, const QString& what);

    Parts parts_;
    ViewFiles files_;
    std::uint64_t changes_ = 0;  // comparisons shown so far
    LargestFilesTab* largest_;
    TypesTab* types_;
    AgeTab* age_;
    FindTab* find_;
    // While a view moves the tree's selection: the views keep their scope.
    bool revealing_ = false;
};

}  // namespace tolvane::ui
