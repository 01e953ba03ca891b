#include "ui/views/types_model.h"

#include "format/binary_size.h"
#include "text/file_type.h"
#include "ui/tree/tree_columns.h"
#include "ui/views/file_view_parts.h"

namespace tolvane::ui {

TypesModel::TypesModel(QObject* parent)
    : RowTableModel({QStringLiteral("Type"), QStringLiteral("Total"), QStringLiteral("Share"),
                     QStringLiteral("Files"), QStringLiteral("Largest File")},
                    {kTotal, kShare, kFiles}, parent) {}

std::vector<TypeTableRow> TypesModel::MakeRows(const FileStore& store, Measure measure,
                                               const TypeTable& table) {
    std::vector<TypeTableRow> rows;
    rows.reserve(table.rows.size());
    for (const TypeRow& t : table.rows) {
        rows.push_back(
            {t.type, t.total, table.total, t.files, store.FileShown(t.largest.file, measure),
             BytesText(TypeLabel(store.TypeName(t.type))), NameText(store.FileName(t.largest.file)),
             DirectoryPathText(store, t.largest.dir) + NameText(store.FileName(t.largest.file))});
    }
    return rows;
}

QVariant TypesModel::Cell(const TypeTableRow& row, int column, int role) const {
    switch (role) {
        case Qt::DisplayRole:
            switch (column) {
                case kType:
                    return row.label;
                case kTotal:
                    return SizeText(row.total);
                case kShare:
                    return ShareText(row.total, row.whole);
                case kFiles:
                    return CountText(row.files);
                case kLargest:
                    return row.largestName + QStringLiteral("  (") + SizeText(row.largestSize) +
                           QLatin1Char(')');
                default:
                    return {};
            }
        case kSharePermilleRole:
            if (column != kShare || row.whole == 0) return -1;
            return SharePermille(row.total, row.whole);
        case Qt::ToolTipRole:
            if (column == kLargest) return row.largestPath;
            if (column == kTotal) return CountText(row.total) + QStringLiteral(" bytes");
            return QStringLiteral("Double-click to list the largest %1 files").arg(row.label);
        default:
            return {};
    }
}

bool TypesModel::Less(const TypeTableRow& a, const TypeTableRow& b, int column) const {
    switch (column) {
        case kType:
            return a.label.compare(b.label, Qt::CaseInsensitive) < 0;
        case kTotal:
        case kShare:
            return a.total < b.total;
        case kFiles:
            return a.files < b.files;
        case kLargest:
            return a.largestSize < b.largestSize;
        default:
            return false;
    }
}

}  // namespace tolvane::ui
