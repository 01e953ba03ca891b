// The Types tab: every file type of the run (or of the selected directory's
// subtree) with what it takes. Selecting a type picks its tiles out on the
// map; a double-click lists its largest files.
#pragma once

#include <optional>

#include "ui/views/file_view_tab.h"

class QTableView;

namespace tolvane::ui {

class TypesModel;

class TypesTab final : public FileViewTab {
    Q_OBJECT
  public:
    explicit TypesTab(QWidget* parent = nullptr);

    TypesModel* Model() const { return model_; }
    QTableView* Table() const { return table_; }
    // The selected type, if any.
    std::optional<TypeKey> SelectedType() const;

  signals:
    // A type was selected, or none is any more.
    void TypeSelected(std::optional<tolvane::TypeKey> type);
    // List the largest files of `type`, named `label`.
    void TypeListed(tolvane::TypeKey type, const QString& label);

  private:
    std::function<Shower()> Query(const Key& key) override;
    void Clear() override;

    TypesModel* model_;
    QTableView* table_;
};

}  // namespace tolvane::ui
