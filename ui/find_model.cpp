/*
 * Backs the table of find results. MakeRows builds each row's size, name text and directory text
 * once, from the file store. data, headerData and Less then serve those stored values by column,
 * for display, tooltips and sorting.
 */
#include "ui/find_model.h"

#include "ui/file_view_parts.h"

namespace tolvane::ui {

std::vector<FoundRow> FindModel::MakeRows(const FileStore& store, Measure measure,
                                          const std::vector<std::uint64_t>& totals,
                                          const std::vector<FoundName>& found) {
    std::vector<FoundRow> rows;
    rows.reserve(found.size());
    for (const FoundName& f : found) {
        if (f.directory) {
            // A directory's size comes from totals, indexed by its own id, and is 0 when the id is
            // past the end of totals. Its name gets a trailing '/', and its path is that of its
            // parent.
            rows.push_back({f, f.dir < totals.size() ? totals[f.dir] : 0,
                            NameText(std::string(store.DirectoryName(f.dir)) + '/'),
                            DirectoryPathText(store, store.Parent(f.dir))});
        } else {
            // A file's size is what the store shows for it under the chosen measure. Its path is
            // the directory it was found in.
            rows.push_back({f, store.FileShown(f.file, measure), NameText(store.FileName(f.file)),
                            DirectoryPathText(store, f.dir)});
        }
    }
    return rows;
}

QVariant FindModel::data(const QModelIndex& index, int role) const {
    // A row past the end yields an empty value instead of reaching RowAt.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const FoundRow& row = RowAt(index.row());
    switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
                case kName:
                    return row.name;
                case kSize:
                    return SizeText(row.size);
                case kPath:
                    return row.path;
                default:
                    return {};
            }
        case Qt::ToolTipRole:
            // The size column's tooltip shows the exact byte count. Every other column shows the
            // path text joined with the name text.
            if (index.column() == kSize) return CountText(row.size) + QStringLiteral(" bytes");
            return row.path + row.name;
        case Qt::TextAlignmentRole:
            if (index.column() == kSize) {
                return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
            }
            return {};
        default:
            return {};
    }
}

QVariant FindModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case kName:
            return QStringLiteral("Name");
        case kSize:
            return QStringLiteral("Size");
        case kPath:
            return QStringLiteral("In Directory");
        default:
            return {};
    }
}

bool FindModel::Less(const FoundRow& a, const FoundRow& b, int column) const {
    switch (column) {
        case kName:
            // Names and paths compare without regard to case. A column outside the three known
            // ones returns false, so its rows count as equal.
            return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
        case kSize:
            return a.size < b.size;
        case kPath:
            return a.path.compare(b.path, Qt::CaseInsensitive) < 0;
        default:
            return false;
    }
}

}  // namespace tolvane::ui
