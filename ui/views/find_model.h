// Find's results: a file or directory a row, with its name, size and the
// directory it is in. Rows arrive in batches while the search goes on.
#pragma once

#include <QString>

#include "analysis/name_find.h"
#include "ui/views/row_table_model.h"

namespace tolvane::ui {

struct FoundRow {
    FoundName found;
    std::uint64_t size = 0;  // a directory's: everything below it
    QString name;            // as shown; a directory's ends in the separator
    QString path;            // the directory it is in, ending in the separator
};

class FindModel final : public RowTableModel<FoundRow> {
  public:
    enum Column { kName, kSize, kPath, kColumnCount };
    explicit FindModel(QObject* parent);

    // `totals`: every directory's total (DirectoryTotals), for found
    // directories; may be empty when none was found.
    static std::vector<FoundRow> MakeRows(const FileStore& store, Measure measure,
                                          const std::vector<std::uint64_t>& totals,
                                          const std::vector<FoundName>& found);

  protected:
    QVariant Cell(const FoundRow& row, int column, int role) const override;
    bool Less(const FoundRow& a, const FoundRow& b, int column) const override;
};

}  // namespace tolvane::ui
