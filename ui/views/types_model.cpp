/*
 * Turns a TypeTable into display rows and gives TypesModel its cells and its sort order. MakeRows
 * snapshots every value a cell needs, including texts built from the store. After that, Cell and
 * Less read only the row and never the store.
 */
#include "ui/views/types_model.h"

#include "format/binary_size.h"
#include "text/file_type.h"
#include "ui/tree/tree_columns.h"
#include "ui/views/file_view_parts.h"

namespace tolvane::ui {

TypesModel::TypesModel(QObject* parent)
    : RowTableModel(
          {QStringLiteral("Type"), QStringLiteral("Total"), QStringLiteral("Share"),
           QStringLiteral("Files"), QStringLiteral("Largest File"), QStringLiteral("Added")},
          {kTotal, kShare, kFiles, kAdded}, parent) {}

std::vector<TypeTableRow> TypesModel::MakeRows(const FileStore& store, Measure measure,
                                               const TypeTable& table) {
    std::vector<TypeTableRow> rows;
    rows.reserve(table.rows.size());
    for (const TypeRow& t : table.rows) {
        rows.push_back(
            {t.type, t.total, table.total, t.files, store.FileShown(t.largest.file, measure),
             BytesText(TypeLabel(store.TypeName(t.type))), NameText(store.FileName(t.largest.file)),
             DirectoryPathText(store, t.largest.dir) + NameText(store.FileName(t.largest.file)),
             t.added, t.addedFiles});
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
                case kAdded:
                    return SizeText(row.added);
                default:
                    return {};
            }
        // Returns -1, meaning no bar, for any column other than Share and whenever the whole is
        // zero.
        case kSharePermilleRole:
            if (column != kShare || row.whole == 0) return -1;
            return SharePermille(row.total, row.whole);
        case Qt::ToolTipRole:
            if (column == kLargest) return row.largestPath;
            // The exact byte count behind the rounded size.
            if (column == kTotal) return CountText(row.total) + QStringLiteral(" bytes");
            if (column == kAdded) {
                return QStringLiteral(
                           "%1 in %2 %3 files new or modified since the compared run (what was "
                           "deleted is not known: the compared run keeps directories only)")
                    .arg(SizeText(row.added), CountText(row.addedFiles), row.label);
            }
            // Any other column shows the double-click hint as its tooltip.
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
            // Share sorts by total, since every row shares the same whole.
            return a.total < b.total;
        case kFiles:
            return a.files < b.files;
        case kLargest:
            return a.largestSize < b.largestSize;
        case kAdded:
            // Ties on added fall back to total. For example, two types that each added 0 order by
            // what they hold.
            return a.added != b.added ? a.added < b.added : a.total < b.total;
        default:
            // Unknown columns compare equal, which leaves the stable sort's order alone.
            return false;
    }
}

}  // namespace tolvane::ui
