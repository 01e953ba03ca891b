// The context menu of a table whose rows name a run's files and directories
// (the Files tab, Largest Files, Find): the tree's Open in File Manager (a
// file opens the folder holding it) and Copy Path, on the row's entry, and
// the table's own Copy when it has one. Without it a right click did
// nothing, and the Esc that closes a menu ended the program.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>

class QAction;
class QMenu;
class QTableView;

namespace tolvane::ui {

struct EntryTarget {
    std::string path;    // the entry's own, as bytes
    std::string folder;  // what a file manager opens: the entry, or a file's folder
};

// The entry a row names, or none (a row of a run since replaced).
using EntryAt = std::function<std::optional<EntryTarget>(int row)>;

// Adds the menu to `table`. Object names: "menu<Name>Context",
// "action<Name>OpenInFileManager", "action<Name>CopyPath". A right click on
// a row not selected selects it first.
QMenu* AddEntryMenu(QTableView& table, const QString& name, EntryAt at, QAction* copy = nullptr);

}  // namespace tolvane::ui
