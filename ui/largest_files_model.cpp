/*
 * Builds the rows of the largest-files table and answers the item view's questions about them.
 * MakeRows looks each file up in the store once and keeps its name, directory and type text ready,
 * so data() only formats the size and time. Less gives the order used when sorting by a column.
 */
#include "ui/largest_files_model.h"

#include "map/file_types.h"
#include "ui/file_view_parts.h"

namespace tolvane::ui {

// Makes one row per reference, in the order given, with the size taken in the chosen measure.
std::vector<LargestFileRow> LargestFilesModel::MakeRows(const FileStore& store, Measure measure,
                                                        const std::vector<FileRef>& files) {
    std::vector<LargestFileRow> rows;
    rows.reserve(files.size());
    for (const FileRef& f : files) {
        rows.push_back({f, store.FileShown(f.file, measure), store.FileModified(f.file),
                        NameText(store.FileName(f.file)), DirectoryPathText(store, f.dir),
                        BytesText(map::TypeLabel(store, store.FileType(f.file)))});
    }
    return rows;
}

QVariant LargestFilesModel::data(const QModelIndex& index, int role) const {
    // Invalid indexes and rows past the end get an empty QVariant.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const LargestFileRow& row = RowAt(index.row());
    switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
                case kSize:
                    return SizeText(row.size);
                case kName:
                    return row.name;
                case kPath:
                    return row.path;
                case kType:
                    return row.type;
                case kModified:
                    return TimeText(row.modified);
                default:
                    return {};
            }
        case Qt::ToolTipRole:
            // The size tip gives the exact byte count that the short size text rounds. The name
            // and path tips put the directory text and the name together.
            if (index.column() == kSize) return CountText(row.size) + QStringLiteral(" bytes");
            if (index.column() == kName || index.column() == kPath) return row.path + row.name;
            return {};
        case Qt::TextAlignmentRole:
            if (index.column() == kSize) {
                return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
            }
            return {};
        default:
            return {};
    }
}

QVariant LargestFilesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case kSize:
            return QStringLiteral("Size");
        case kName:
            return QStringLiteral("Name");
        case kPath:
            return QStringLiteral("Directory");
        case kType:
            return QStringLiteral("Type");
        case kModified:
            return QStringLiteral("Last Modified");
        default:
            return {};
    }
}

bool LargestFilesModel::Less(const LargestFileRow& a, const LargestFileRow& b, int column) const {
    switch (column) {
        case kSize:
            // Equal sizes fall back to the file id, reversed, so the order is total and repeats
            // from sort to sort.
            return a.size != b.size ? a.size < b.size : a.ref.file > b.ref.file;
        case kName:
            // The text and time columns have no tie-break, so rows with equal keys may change
            // places between sorts.
            return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
        case kPath:
            return a.path.compare(b.path, Qt::CaseInsensitive) < 0;
        case kType:
            return a.type.compare(b.type, Qt::CaseInsensitive) < 0;
        case kModified:
            return a.modified < b.modified;
        default:
            return false;
    }
}

}  // namespace tolvane::ui
