#include "ui/views/largest_files_model.h"

#include "text/file_type.h"
#include "ui/views/file_view_parts.h"

namespace tolvane::ui {

LargestFilesModel::LargestFilesModel(QObject* parent)
    : RowTableModel({QStringLiteral("Size"), QStringLiteral("Name"), QStringLiteral("Type"),
                     QStringLiteral("Last Modified"), QStringLiteral("Directory")},
                    {kSize}, parent) {}

std::vector<LargestFileRow> LargestFilesModel::MakeRows(const FileStore& store, Measure measure,
                                                        const std::vector<FileRef>& files) {
    std::vector<LargestFileRow> rows;
    rows.reserve(files.size());
    for (const FileRef& f : files) {
        rows.push_back({f, store.FileShown(f.file, measure), store.FileModified(f.file),
                        NameText(store.FileName(f.file)), DirectoryPathText(store, f.dir),
                        BytesText(TypeLabel(store.TypeName(store.FileType(f.file))))});
    }
    return rows;
}

QVariant LargestFilesModel::Cell(const LargestFileRow& row, int column, int role) const {
    switch (role) {
        case Qt::DisplayRole:
            switch (column) {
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
            if (column == kSize) return CountText(row.size) + QStringLiteral(" bytes");
            if (column == kName || column == kPath) return row.path + row.name;
            return {};
        default:
            return {};
    }
}

bool LargestFilesModel::Less(const LargestFileRow& a, const LargestFileRow& b, int column) const {
    switch (column) {
        case kSize:
            return a.size != b.size ? a.size < b.size : a.ref.file > b.ref.file;
        case kName:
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
