// What each column of the directory tree shows: the node's text as the run
// made it, its total in binary units, its share of its parent's total, the
// files and directories below it and the newest modification below it; the
// marks of directories not read in full, and the tooltip that explains
// them. Kept apart from the model, which only maps nodes to rows.
#pragma once

#include <QIcon>
#include <QString>
#include <QVariant>
#include <cstdint>

#include "format/numeric_pattern.h"
#include "model/directory_tree.h"

namespace tolvane::ui {

enum TreeColumn {
    kNameColumn = 0,
    kSizeColumn = 1,
    kShareColumn = 2,
    kFilesColumn = 3,
    kSubdirsColumn = 4,
    kModifiedColumn = 5,
    // Filled by Find Duplicates (DirectoryTreeModel::SetDuplicated); hidden
    // until a search has an answer.
    kDuplicatedColumn = 6,
    kTreeColumnCount = 7
};

// The share in permille (0 to 1000, or -1 with no share to show), for the bar.
inline constexpr int kSharePermilleRole = Qt::UserRole + 32;
// The bar's colour when it is not the share's (a QColor; none: the share's).
inline constexpr int kBarColourRole = Qt::UserRole + 33;

QVariant TreeHeaderData(int section, int role);

// `seps`: the locale's marks, for the numbers of the tooltip and the decimals.
QVariant TreeCellData(const DirectoryTree& tree, NodeId node, int column, int role,
                      const NumberSeparators& seps);

// A count as the window shows counts: digits grouped.
QString GroupedCount(std::uint64_t n, const NumberSeparators& seps);
// A time in the locale's short date and time; empty when it is not known.
QString ShortDateTime(FileTime time);

QString NodeToolTip(const DirectoryTree& tree, NodeId node, const NumberSeparators& seps);

// What the root's row adds to its name while a run walks below it.
QString RunningText(std::uint64_t directories, std::uint64_t bytes, const NumberSeparators& seps);

// The reason for each mark, one line each, as the tooltip shows them.
QString MarkReasons(std::uint8_t marks);

// One icon per kind of mark; the most serious wins when a node has several.
QIcon MarkIcon(std::uint8_t marks);

}  // namespace tolvane::ui
