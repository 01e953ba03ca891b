/*
 * Builds the tab that lists up to kLargestFilesShown files of a scope, either the largest or the
 * newest or oldest by modification time, optionally narrowed by a filter. The constructor builds
 * the table, the filter line with its Show All button, a note label and the listing chooser.
 * ShowOnly, ShowAll and the chooser each change the state behind Choice() and then call Compute().
 * Query snapshots that state into a function that gathers the rows and returns a second function.
 * That second function puts the rows into the model and returns the status line.
 */
#include "ui/views/largest_files_tab.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "analysis/largest_files.h"
#include "analysis/query_text.h"
#include "analysis/time_ordered_files.h"
#include "ui/views/entry_menu.h"
#include "ui/views/largest_files_model.h"

namespace tolvane::ui {

namespace {

// How many files a scope holds: a count per directory, no file looked at.
std::uint64_t FilesBelow(const FileStore& store, DirIndex top) {
    // Directory 0 takes the whole store's range; any other top counts directories from top up to
    // SubtreeEnd(top), the range the loop treats as its subtree.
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
    listing_ = new QComboBox(this);
    listing_->setObjectName(QStringLiteral("largestFilesListing"));
    listing_->addItems({QStringLiteral("Largest Files"), QStringLiteral("Newest Files"),
                        QStringLiteral("Oldest Files")});
    listing_->setToolTip(
        QStringLiteral("Which files to list: the largest, or the most recently or least "
                       "recently modified of all files"));
    table_ = MakeViewTable(this, model_);
    table_->setObjectName(QStringLiteral("largestFilesTable"));
    // Matches the chooser's first entry, kLargest, which the tab starts on.
    table_->sortByColumn(LargestFilesModel::kSize, Qt::DescendingOrder);
    SetColumnChars(*table_, {9, 28, 14});
    KeepNumbersWhole(*table_, {LargestFilesModel::kSize});
    FitTimeColumn(*table_, LargestFilesModel::kModified);
    // Next to the size it qualifies; shown only while comparing.
    table_->horizontalHeader()->moveSection(LargestFilesModel::kChange, 1);
    // Wide enough for the word "modified" plus a 16 pixel margin.
    table_->horizontalHeader()->resizeSection(
        LargestFilesModel::kChange,
        table_->fontMetrics().horizontalAdvance(QStringLiteral("modified")) + 16);
    // Stays hidden until an answer made while comparing shows it.
    table_->setColumnHidden(LargestFilesModel::kChange, true);

    LayOut(table_, {filterText_, showAll_, listing_});
    // The cast requires LayOut to have set a QVBoxLayout; note_ goes in at position 2 of it.
    static_cast<QVBoxLayout*>(layout())->insertWidget(2, note_);
    // The filter line and its button show only while ShowOnly is in force.
    filterText_->hide();
    showAll_->hide();

    AddEntryMenu(*table_, QStringLiteral("LargestFiles"),
                 [this](int row) -> std::optional<EntryTarget> {
                     const FileStore* store = Files().store.get();
                     // No target unless the tab's answer is current and the row exists in the
                     // model.
                     if (!Current() || store == nullptr || row < 0 || row >= model_->rowCount())
                         return std::nullopt;
                     const FileRef ref = model_->RowAt(row).ref;
                     // A row whose ref falls outside the present store's directory or file counts
                     // gives no target rather than indexing past the store.
                     if (ref.dir >= store->DirectoryCount() || ref.file >= store->FileCount())
                         return std::nullopt;
                     return EntryTarget{FilePath(*store, ref), store->Path(ref.dir)};
                 });

    connect(showAll_, &QPushButton::clicked, this, &LargestFilesTab::ShowAll);
    connect(listing_, &QComboBox::currentIndexChanged, this, [this] {
        // Each list opens in its own order: the table's sort is what a user
        // reads first.
        switch (Shown()) {
            case Listing::kLargest:
                table_->sortByColumn(LargestFilesModel::kSize, Qt::DescendingOrder);
                break;
            case Listing::kNewest:
                table_->sortByColumn(LargestFilesModel::kModified, Qt::DescendingOrder);
                break;
            case Listing::kOldest:
                table_->sortByColumn(LargestFilesModel::kModified, Qt::AscendingOrder);
                break;
        }
        // The listing is part of Choice(), so a change of entry needs a new answer.
        Compute();
    });
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Fires on every change of the current row, keyboard moves included, not just
                // clicks.
                if (current.isValid()) emit FileChosen(model_->RowAt(current.row()).ref);
            });
}

void LargestFilesTab::SetListing(Listing listing) {
    // The index equals the enum's value because the chooser's items were added in enum order.
    listing_->setCurrentIndex(static_cast<int>(listing));
}

LargestFilesTab::Listing LargestFilesTab::Shown() const {
    // currentIndex() is -1 when nothing is chosen; that case is read as kLargest.
    return static_cast<Listing>(std::max(0, listing_->currentIndex()));
}

std::uint64_t LargestFilesTab::Choice() const {
    // Times 4 leaves room for the three listings. For example, filterId_ 3 with kNewest (1) gives
    // 13, and any unfiltered kOldest gives 2, so each filter and listing pair has its own key.
    return (filtered_ ? filterId_ : 0) * 4 + static_cast<std::uint64_t>(Shown());
}

void LargestFilesTab::ShowOnly(const FileFilter& filter, const QString& what) {
    filtered_ = true;
    filter_ = filter;
    // A new number for every filter, so two filters shown one after the other never share a
    // Choice(), even when the listing is the same.
    ++filterId_;
    filterText_->setText(QStringLiteral("Only ") + what);
    filterText_->show();
    showAll_->show();
    Compute();
}

void LargestFilesTab::ShowAll() {
    // filter_ is kept but ignored: Query uses it only while filtered_ holds, and Choice() falls
    // back to 0.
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
    // Copied now, so the returned function reads no member of the tab, which may change before it
    // runs.
    const FileFilter filter = filtered_ ? filter_ : FileFilter{};
    const bool filtered = filtered_;
    const Listing listing = Shown();
    QPointer<LargestFilesTab> self(this);
    return [store = Files().store, change = Files().change, key, filter, filtered, listing,
            self]() -> Shower {
        const FileScope scope{*store, key.top, key.measure};
        std::uint64_t unknown = 0;
        // Only the time orders report files whose time is unknown; for kLargest, unknown stays 0.
        const std::vector<FileRef> files =
            listing == Listing::kLargest
                ? LargestFiles(scope, kLargestFilesShown, filter)
                : FilesByTime(scope, kLargestFilesShown,
                              listing == Listing::kNewest ? TimeOrder::kNewest : TimeOrder::kOldest,
                              filter, &unknown);
        auto rows = std::make_shared<std::vector<LargestFileRow>>(
            LargestFilesModel::MakeRows(*store, key.measure, files, change.get()));
        // Counted over the whole scope, filter or not, so the status reads as "The N largest
        // matching files of M files in the scope".
        const std::uint64_t all = FilesBelow(*store, key.top);
        const QString scopeText = ScopeText(*store, key.top);
        const QString which = listing == Listing::kLargest  ? QStringLiteral(" largest")
                              : listing == Listing::kNewest ? QStringLiteral(" newest")
                                                            : QStringLiteral(" oldest");
        // change is non-null only while comparing, and that alone decides whether the Change
        // column shows.
        const bool comparing = change != nullptr;
        // A scan without times lists nothing by time: the status says why.
        const QString leftOut = unknown == 0 ? QString()
                                             : QStringLiteral(" (") + CountText(unknown) +
                                                   QStringLiteral(" of unknown time left out)");
        // Called on the window's thread while `self` is the receiver.
        return [self, rows, all, scopeText, filtered, which, comparing, leftOut] {
            // Counted before the rows are moved into the model.
            const QString shown = CountText(rows->size());
            self->model_->SetRows(std::move(*rows));
            self->table_->setColumnHidden(LargestFilesModel::kChange, !comparing);
            return QStringLiteral("The ") + shown + which +
                   (filtered ? QStringLiteral(" matching files of ") : QStringLiteral(" of ")) +
                   CountText(all) + QStringLiteral(" files in ") + scopeText + leftOut;
        };
    };
}

}  // namespace tolvane::ui
