#include "ui/views/largest_files_tab.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "analysis/largest_files.h"
#include "analysis/query_text.h"
#include "ui/views/entry_menu.h"
#include "ui/views/largest_files_model.h"

namespace tolvane::ui {

namespace {

// How many files a scope holds: a count per directory, no file looked at.
std::uint64_t FilesBelow(const FileStore& store, DirIndex top) {
    const DirIndex end =
        top == 0 ? static_cast<DirIndex>(store.DirectoryCount()) : store.SubtreeEnd(top);
    std::uint64_t files = 0;
    for (DirIndex d = top; d < end; ++d) files += store.FilesIn(d);
    return files;
}

}  // namespace

LargestFilesTab::LargestFilesTab(QWidget* parent)
    : FileViewTab(parent, QStringLiteral("Finding the largest files...")) {
    setObjectName(QStringLiteral("largestFilesTab"));
    model_ = new LargestFilesModel(this);
    filterText_ = new QLabel(this);
    filterText_->setObjectName(QStringLiteral("largestFilesFilter"));
    filterText_->setTextFormat(Qt::PlainText);
    showAll_ = new QPushButton(QStringLiteral("Show All Files"), this);
    showAll_->setObjectName(QStringLiteral("largestFilesShowAll"));
    showAll_->setAutoDefault(false);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("largestFilesNote"));
    note_->setWordWrap(true);
    note_->hide();
    table_ = MakeViewTable(this, model_);
    table_->setObjectName(QStringLiteral("largestFilesTable"));
    table_->sortByColumn(LargestFilesModel::kSize, Qt::DescendingOrder);
    SetColumnChars(*table_, {9, 28, 14});
    KeepNumbersWhole(*table_, {LargestFilesModel::kSize});
    FitTimeColumn(*table_, LargestFilesModel::kModified);

    LayOut(table_, {filterText_, showAll_});
    static_cast<QVBoxLayout*>(layout())->insertWidget(2, note_);
    filterText_->hide();
    showAll_->hide();

    AddEntryMenu(*table_, QStringLiteral("LargestFiles"),
                 [this](int row) -> std::optional<EntryTarget> {
                     const FileStore* store = Files().store.get();
                     if (!Current() || store == nullptr || row < 0 || row >= model_->rowCount())
                         return std::nullopt;
                     const FileRef ref = model_->RowAt(row).ref;
                     if (ref.dir >= store->DirectoryCount() || ref.file >= store->FileCount())
                         return std::nullopt;
                     return EntryTarget{FilePath(*store, ref), store->Path(ref.dir)};
                 });

    connect(showAll_, &QPushButton::clicked, this, &LargestFilesTab::ShowAll);
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) emit FileChosen(model_->RowAt(current.row()).ref);
            });
}

void LargestFilesTab::ShowOnly(const FileFilter& filter, const QString& what) {
    filtered_ = true;
    filter_ = filter;
    ++filterId_;
    filterText_->setText(QStringLiteral("Only ") + what);
    filterText_->show();
    showAll_->show();
    Compute();
}

void LargestFilesTab::ShowAll() {
    filtered_ = false;
    filterText_->hide();
    showAll_->hide();
    Compute();
}

void LargestFilesTab::SetNote(const QString& note) {
    note_->setText(note);
    note_->setVisible(!note.isEmpty());
}

void LargestFilesTab::Clear() { model_->Clear(); }

std::function<FileViewTab::Shower()> LargestFilesTab::Query(const Key& key) {
    const FileFilter filter = filtered_ ? filter_ : FileFilter{};
    QPointer<LargestFilesTab> self(this);
    return [store = Files().store, key, filter, self]() -> Shower {
        const FileScope scope{*store, key.top, key.measure};
        auto rows = std::make_shared<std::vector<LargestFileRow>>(LargestFilesModel::MakeRows(
            *store, key.measure, LargestFiles(scope, kLargestFilesShown, filter)));
        const std::uint64_t files = FilesBelow(*store, key.top);
        const QString scopeText = ScopeText(*store, key.top);
        const bool filtered = key.choice != 0;
        // Called on the window's thread while `self` is the receiver.
        return [self, rows, files, scopeText, filtered] {
            const QString shown = CountText(rows->size());
            self->model_->SetRows(std::move(*rows));
            return QStringLiteral("The ") + shown +
                   (filtered ? QStringLiteral(" largest matching files of ")
                             : QStringLiteral(" largest of ")) +
                   CountText(files) + QStringLiteral(" files in ") + scopeText;
        };
    };
}

}  // namespace tolvane::ui
