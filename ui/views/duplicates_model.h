// The Duplicates tab's table: a row per copy, identical directories and
// files of equal content alike, each row carrying its group's figures (what
// one copy holds, how many copies, what removing all but one would free).
// Rows of one group stay together in every order, and a group's rows share
// a shade so the eye sees where it ends. The texts are made with the rows,
// off the window's thread.
#pragma once

#include <QString>
#include <cstdint>

#include "duplicates/duplicate_search.h"
#include "ui/views/row_table_model.h"

namespace tolvane::ui {

struct DuplicateRow {
    std::uint32_t group = 0;   // 0: the largest reclaimable
    std::uint32_t member = 0;  // in the walk's order
    bool directory = false;
    DirIndex dir = 0;
    FileIndex file = 0;  // for a file
    std::uint64_t size = 0;
    std::uint64_t copies = 0;
    std::uint64_t reclaimable = 0;
    QString path;  // as shown: control pictures, isolated; a directory ends in '/'
};

class DuplicatesModel final : public RowTableModel<DuplicateRow> {
  public:
    enum Column { kReclaimable, kSize, kCopies, kPath, kColumnCount };
    explicit DuplicatesModel(QObject* parent);

    // The rows of `result`: identical directories as one group each (the
    // file groups they hold are not repeated), then the other file groups,
    // largest reclaimable first, at most `limit` rows; `groups` is set to
    // the number of groups the rows hold.
    static std::vector<DuplicateRow> MakeRows(const FileStore& store, const DuplicateResult& result,
                                              std::size_t limit, std::size_t& groups);
    // The rows of `group`, in the walk's order.
    std::vector<DuplicateRow> GroupRows(std::uint32_t group) const;

  protected:
    QVariant Cell(const DuplicateRow& row, int column, int role) const override;
    bool Less(const DuplicateRow& a, const DuplicateRow& b, int column) const override;
};

}  // namespace tolvane::ui
