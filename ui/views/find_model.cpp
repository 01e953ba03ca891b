/*
 * Turns found names into table rows and decides how those rows show and sort. MakeRows builds each
 * row's name and path texts once, from the file store and the directory totals, and Cell and Less
 * then only read what the row already holds.
 */
#include "ui/views/find_model.h"

#include "ui/views/file_view_parts.h"

namespace tolvane::ui {

FindModel::FindModel(QObject* parent)
    : RowTableModel(
          {QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("In Directory")}, {kSize},
          parent) {}

std::vector<FoundRow> FindModel::MakeRows(const FileStore& store, Measure measure,
                                          const std::vector<std::uint64_t>& totals,
                                          const std::vector<FoundName>& found) {
    std::vector<FoundRow> rows;
    rows.reserve(found.size());
    for (const FoundName& f : found) {
        if (f.directory) {
            // A found directory's size is its entry in `totals`, indexed by its DirIndex; when
            // `totals` is empty or too short it shows 0. Its name gets a trailing '/', and its
            // path is its parent's, so it reads like an entry of the directory above.
            rows.push_back({f, f.dir < totals.size() ? totals[f.dir] : 0,
                            NameText(std::string(store.DirectoryName(f.dir)) + '/'),
                            DirectoryPathText(store, store.Parent(f.dir))});
        } else {
            rows.push_back({f, store.FileShown(f.file, measure), NameText(store.FileName(f.file)),
                            DirectoryPathText(store, f.dir)});
        }
    }
    return rows;
}

QVariant FindModel::Cell(const FoundRow& row, int column, int role) const {
    switch (role) {
        case Qt::DisplayRole:
            switch (column) {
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
            // The tooltip gives the size as a count of bytes; every other column's tooltip is the
            // full path, the directory path followed by the name.
            if (column == kSize) return CountText(row.size) + QStringLiteral(" bytes");
            return row.path + row.name;
        default:
            return {};
    }
}

bool FindModel::Less(const FoundRow& a, const FoundRow& b, int column) const {
    switch (column) {
        case kName:
            // Names and paths compare without regard to case.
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
