// The Largest Files table: a file a row, with its size, name, directory,
// type and last modification, and while the run is compared with an earlier
// one, whether the file is new or modified since. The texts are made with the rows (off the
// window's thread), so showing and sorting a thousand rows costs nothing.
#pragma once

#include <QString>

#include "analysis/file_change.h"
#include "analysis/file_scope.h"
#include "ui/views/row_table_model.h"

namespace tolvane::ui {

struct LargestFileRow {
    FileRef ref;
    std::uint64_t size = 0;
    FileTime modified = kUnknownTime;
    QString name;  // as shown: control pictures, isolated
    QString path;  // the directory's, ending in the separator
    QString type;  // as the map's legend names it
    FileChangeKind change = FileChangeKind::kUnchanged;
};

class LargestFilesModel final : public RowTableModel<LargestFileRow> {
  public:
    enum Column { kSize, kName, kType, kModified, kPath, kChange, kColumnCount };
    explicit LargestFilesModel(QObject* parent);

    // The rows of `files` of `store`, in their order, in `measure`; with
    // `change`, each marked as it changed since the compared run.
    static std::vector<LargestFileRow> MakeRows(const FileStore& store, Measure measure,
                                                const std::vector<FileRef>& files,
                                                const FileChange* change = nullptr);

  protected:
    QVariant Cell(const LargestFileRow& row, int column, int role) const override;
    bool Less(const LargestFileRow& a, const LargestFileRow& b, int column) const override;
};

}  // namespace tolvane::ui
