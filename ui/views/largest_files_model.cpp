/*
 * Builds the Largest Files rows and answers the view's questions about them. MakeRows reads each
 * file's size, time, name, directory and type from the store once and, given a FileChange, its
 * change since the compared run. Cell formats sizes and times on request, and Less orders rows for
 * each column.
 */
#include "ui/views/largest_files_model.h"

#include <QColor>

#include "text/file_type.h"
#include "ui/views/file_view_parts.h"

namespace tolvane::ui {

namespace {

// As the tree's Change column colours a new directory and a grown one.
const QColor kNewFileColour{0x20, 0x50, 0xb0};
const QColor kModifiedFileColour{0xc0, 0x30, 0x30};

}  // namespace

LargestFilesModel::LargestFilesModel(QObject* parent)
    : RowTableModel(
          {QStringLiteral("Size"), QStringLiteral("Name"), QStringLiteral("Type"),
           QStringLiteral("Last Modified"), QStringLiteral("Directory"), QStringLiteral("Change")},
          {kSize}, parent) {}

std::vector<LargestFileRow> LargestFilesModel::MakeRows(const FileStore& store, Measure measure,
                                                        const std::vector<FileRef>& files,
                                                        const FileChange* change) {
    std::vector<LargestFileRow> rows;
    rows.reserve(files.size());
    for (const FileRef& f : files) {
        // Without `change`, every row counts as unchanged.
        rows.push_back({f, store.FileShown(f.file, measure), store.FileModified(f.file),
                        NameText(store.FileName(f.file)), DirectoryPathText(store, f.dir),
                        BytesText(TypeLabel(store.TypeName(store.FileType(f.file)))),
                        change ? change->Of(store, f.dir, f.file) : FileChangeKind::kUnchanged});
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
                case kChange:
                    return FileChangeText(row.change);
                default:
                    return {};
            }
        case Qt::ForegroundRole:
            // Only the Change column is coloured, and only for new and modified files; any other
            // cell keeps the view's own colour.
            if (column != kChange) return {};
            if (row.change == FileChangeKind::kNew) return kNewFileColour;
            if (row.change == FileChangeKind::kModified) return kModifiedFileColour;
            return {};
        case Qt::ToolTipRole:
            if (column == kChange) return FileChangeToolTip(row.change);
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
            // Equal sizes fall back to the file index, higher first. Files 7 and 3, both of 10
            // bytes, sort 7 then 3 ascending and 3 then 7 descending, so ties always come in the
            // same order.
            return a.size != b.size ? a.size < b.size : a.ref.file > b.ref.file;
        case kName:
            return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
        case kPath:
            return a.path.compare(b.path, Qt::CaseInsensitive) < 0;
        case kType:
            return a.type.compare(b.type, Qt::CaseInsensitive) < 0;
        case kModified:
            return a.modified < b.modified;
        case kChange:
            // Rows sort by kind of change first, then by size within a kind, so a descending sort
            // lists each kind's largest files first.
            return a.change != b.change ? a.change < b.change : a.size < b.size;
        default:
            return false;
    }
}

}  // namespace tolvane::ui
