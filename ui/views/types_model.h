// The Types table: every file type with its total, its share of all files,
// its number of files and its largest file; while the run is compared with
// an earlier one, what of it is new or modified since.
#pragma once

#include <QString>

#include "analysis/type_table.h"
#include "ui/views/row_table_model.h"

namespace tolvane::ui {

struct TypeTableRow {
    TypeKey type = 0;
    std::uint64_t total = 0;
    std::uint64_t whole = 0;  // of every type, for the share
    std::uint64_t files = 0;
    std::uint64_t largestSize = 0;
    QString label;            // ".jpg", "(no extension)"
    QString largestName;      // as shown
    QString largestPath;      // the whole path, as shown
    std::uint64_t added = 0;  // new or modified since the compared run
    std::uint64_t addedFiles = 0;
};

class TypesModel final : public RowTableModel<TypeTableRow> {
  public:
    enum Column { kType, kTotal, kShare, kFiles, kLargest, kAdded, kColumnCount };
    explicit TypesModel(QObject* parent);

    static std::vector<TypeTableRow> MakeRows(const FileStore& store, Measure measure,
                                              const TypeTable& table);

  protected:
    QVariant Cell(const TypeTableRow& row, int column, int role) const override;
    bool Less(const TypeTableRow& a, const TypeTableRow& b, int column) const override;
};

}  // namespace tolvane::ui
