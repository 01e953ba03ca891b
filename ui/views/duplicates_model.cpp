/*
 * Lays out Find Duplicates' result as the Duplicates tab's table, one row per member of each
 * group. MakeRows merges the identical-directory groups and the file groups not marked covered
 * into a single order, largest reclaimable first. It gives each member a row tagged with its
 * group's place in that order and its own member number. Cell serves texts, tooltips and shading.
 * Less keeps a group's rows together whatever column is sorted. GroupRows gathers one group's
 * members back out of the rows, in member order.
 */
#include "ui/views/duplicates_model.h"

#include <QBrush>
#include <QPalette>
#include <algorithm>

#include "base/path_rules.h"
#include "ui/views/file_view_parts.h"

namespace tolvane::ui {

DuplicatesModel::DuplicatesModel(QObject* parent)
    : RowTableModel({QStringLiteral("Reclaimable"), QStringLiteral("Size"),
                     QStringLiteral("Copies"), QStringLiteral("Path")},
                    {kReclaimable, kSize, kCopies}, parent) {}

std::vector<DuplicateRow> DuplicatesModel::MakeRows(const FileStore& store,
                                                    const DuplicateResult& result,
                                                    std::size_t limit, std::size_t& groups) {
    // Both kinds of group in one order: largest reclaimable first, a
    // directory group before a file group of the same figure.
    struct Group {
        std::uint64_t reclaimable;
        bool directory;
        // Index into directoryGroups or into groups, as `directory` says.
        std::size_t index;
    };
    std::vector<Group> order;
    for (std::size_t i = 0; i < result.directoryGroups.size(); ++i)
        order.push_back({result.directoryGroups[i].Reclaimable(), true, i});
    for (std::size_t i = 0; i < result.groups.size(); ++i) {
        // File groups marked in `covered` are left out. Where `covered` is shorter than `groups`,
        // the remaining groups stay in.
        if (i < result.covered.size() && result.covered[i]) continue;
        order.push_back({result.groups[i].Reclaimable(), false, i});
    }
    // stable_sort keeps groups of the same kind and figure in the result's own order.
    std::stable_sort(order.begin(), order.end(), [](const Group& a, const Group& b) {
        if (a.reclaimable != b.reclaimable) return a.reclaimable > b.reclaimable;
        return a.directory && !b.directory;
    });
    std::vector<DuplicateRow> rows;
    // Counts only the groups that made it into rows, for the caller.
    groups = 0;
    for (const Group& g : order) {
        const std::size_t members = g.directory ? result.directoryGroups[g.index].dirs.size()
                                                : result.groups[g.index].files.size();
        // A group goes in whole or not at all. The first group that would pass `limit` ends the
        // table, even if a smaller one after it would fit. With a limit of 100 and 98 rows filled,
        // a group of 3 stops the loop.
        if (rows.size() + members > limit) break;
        DuplicateRow row;
        // Groups are numbered in sorted order, so group 0 has the largest reclaimable figure.
        row.group = static_cast<std::uint32_t>(groups++);
        row.directory = g.directory;
        row.copies = members;
        row.reclaimable = g.reclaimable;
        // The group's fields were set once above; each pass overwrites only the member's number,
        // size, directory, file and path before copying the row.
        for (std::size_t m = 0; m < members; ++m) {
            row.member = static_cast<std::uint32_t>(m);
            if (g.directory) {
                const DirectoryGroup& d = result.directoryGroups[g.index];
                row.size = d.size;
                row.dir = d.dirs[m];
                row.path = DirectoryPathText(store, row.dir);
            } else {
                const DuplicateGroup& f = result.groups[g.index];
                row.size = f.size;
                row.dir = f.dirs[m];
                row.file = f.files[m];
                // A file's path is its directory's path joined with the file's name.
                row.path = NameText(JoinPath(store.Path(row.dir), store.FileName(row.file)));
            }
            rows.push_back(row);
        }
    }
    return rows;
}

std::vector<DuplicateRow> DuplicatesModel::GroupRows(std::uint32_t group) const {
    std::vector<DuplicateRow> members;
    // Scans every row, so the cost grows with the size of the table, not of the group.
    for (const DuplicateRow& row : Rows())
        if (row.group == group) members.push_back(row);
    std::sort(members.begin(), members.end(),
              [](const DuplicateRow& a, const DuplicateRow& b) { return a.member < b.member; });
    return members;
}

QVariant DuplicatesModel::Cell(const DuplicateRow& row, int column, int role) const {
    switch (role) {
        case Qt::DisplayRole:
            switch (column) {
                case kReclaimable:
                    return SizeText(row.reclaimable);
                case kSize:
                    return SizeText(row.size);
                case kCopies:
                    return CountText(row.copies);
                case kPath:
                    return row.path;
                default:
                    return {};
            }
        case Qt::ToolTipRole:
            if (column == kPath) {
                return row.path + QLatin1Char('\n') +
                       (row.directory ? QStringLiteral("Identical directories: ")
                                      : QStringLiteral("Files of equal content: ")) +
                       CountText(row.copies) + QStringLiteral(" copies of ") + SizeText(row.size);
            }
            if (column == kReclaimable) {
                return CountText(row.reclaimable) +
                       QStringLiteral(" bytes freed by keeping one copy only");
            }
            if (column == kSize) return CountText(row.size) + QStringLiteral(" bytes each");
            return {};
        case Qt::BackgroundRole:
            // Every other group shaded: where one group ends shows at a glance.
            if (row.group % 2 == 0) return {};
            {
                // The selection's colour, faint: the style's alternate base is
                // too close to white to tell two groups apart.
                QColor shade = QPalette().highlight().color();
                // An alpha of 36 out of 255 lets about a seventh of the highlight colour through.
                shade.setAlpha(36);
                return QBrush(shade);
            }
        default:
            return {};
    }
}

bool DuplicatesModel::Less(const DuplicateRow& a, const DuplicateRow& b, int column) const {
    // A group's rows stay together, in the walk's order once the table is
    // turned largest first (the model turns this comparison for that).
    const auto within = [&] {
        // Reversed on purpose: when a column is sorted largest first, rows with equal figures show
        // group 0 before group 1, and member 0 before member 1.
        if (a.group != b.group) return a.group > b.group;
        return a.member > b.member;
    };
    switch (column) {
        case kReclaimable:
            return a.reclaimable != b.reclaimable ? a.reclaimable < b.reclaimable : within();
        case kSize:
            return a.size != b.size ? a.size < b.size : within();
        case kCopies:
            return a.copies != b.copies ? a.copies < b.copies : within();
        case kPath:
            // By group, as found: the path of a group's copies differs.
            return a.group != b.group ? a.group < b.group : a.member < b.member;
        default:
            return false;
    }
}

}  // namespace tolvane::ui
