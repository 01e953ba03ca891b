// What the views over a run's files (Largest Files, Types, Age, Find) share:
// the files they show, the directory the tree has selected, and how their
// cells read (names as the tree shows them, sizes in the Size column's
// binary units, times in the local calendar).
#pragma once

#include <QString>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "analysis/file_change.h"
#include "analysis/file_scope.h"
#include "base/file_time.h"
#include "ui/base/bytes_text.h"

class QAbstractItemModel;
class QCheckBox;
class QTableView;
class QWidget;

namespace tolvane::ui {

// The files of the last completed run, as the tree shows them now.
struct ViewFiles {
    std::shared_ptr<const FileStore> store;  // null: none, `reason` says why
    QString reason;
    Measure measure = Measure::kLength;
    // The tree's current directory in the store's numbering, when it is one
    // of the run's (Walk Again may have found it since).
    bool haveSelected = false;
    DirIndex selected = 0;
    // While the run is compared with an earlier one: what changed among its
    // files (null otherwise), and a number that is new with each comparison.
    std::shared_ptr<const FileChange> change;
    std::uint64_t changeId = 0;
};

// The directory a view looks below: the tree's selected one when `subtree`
// is asked for and there is one, otherwise the whole run (0).
DirIndex ScopeTop(const ViewFiles& files, bool subtree);

// The check box that limits a view to the selected directory's subtree.
QCheckBox* MakeSubtreeToggle(QWidget* parent);
// A view's table: whole rows selected one at a time, sortable by a click on
// any column's header, rows of one height.
QTableView* MakeViewTable(QWidget* parent, QAbstractItemModel* model);
// Sets the first columns' widths to hold about `chars` average characters
// each; the last column takes the rest.
void SetColumnChars(QTableView& table, std::initializer_list<int> chars);
// Keeps `column` as wide as the last (stretched) column, sharing with it the
// room the other columns leave, and never narrower than it is now, as the
// table is resized; once the user sizes the column by hand it keeps that.
void ShareWithLastColumn(QTableView& table, int column);

// Widens each of `columns` to its widest value whenever the rows change: a
// number is never cut in the middle ("1…4" for 173,914); names are.
void KeepNumbersWhole(QTableView& table, std::initializer_list<int> columns);

// "the whole run" or "below /the/directory/": what a view's status line
// says it covers.
QString ScopeText(const FileStore& store, DirIndex top);

// A name or path as a cell shows it: control characters as their pictures,
// isolated from the text around it.
QString NameText(std::string_view name);
QString SizeText(std::uint64_t bytes);
QString ShareText(std::uint64_t part, std::uint64_t whole);
QString CountText(std::uint64_t n);
// In the locale's short date and time, as the tree's Last Modified column
// shows it; "unknown" when the time is not known.
QString TimeText(FileTime time);
// A file's change since the compared run as a Change cell says it: "new",
// "modified" or nothing; and the tooltip that says what it means.
QString FileChangeText(FileChangeKind kind);
QString FileChangeToolTip(FileChangeKind kind);
// Makes a column of TimeText wide enough for any date.
void FitTimeColumn(QTableView& table, int column);
// A directory's path as a path cell shows it, ending in the separator.
QString DirectoryPathText(const FileStore& store, DirIndex dir);

}  // namespace tolvane::ui
