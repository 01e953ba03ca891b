/*
 * Drives the Duplicates tab from a run to an answer. RunStarting drops any answer and disables
 * Find, and RunEnded keeps a completed walk's files. Find hands those files to
 * DuplicateSearchWork, with a callback that builds the table's rows on the search's thread. The
 * work's Progress, Finished and Cancelled signals come back to ShowProgress, ShowAnswer and the
 * cancel handler. One answer is shared by the table, the tree's Duplicated column and the map's
 * marks, and ClearAnswer takes it out of all three before a new search or run. chosenGroup_
 * carries the group of the row last chosen from RowChosen to MarkGroup.
 */
#include "ui/views/duplicates_tab.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "base/path_rules.h"
#include "ui/map/map_tree_link.h"
#include "ui/map/map_view.h"
#include "ui/tree/tree_columns.h"
#include "ui/tree/tree_model.h"
#include "ui/views/duplicated_column.h"
#include "ui/views/duplicates_model.h"
#include "ui/views/entry_menu.h"
#include "ui/views/file_view_parts.h"

namespace tolvane::ui {
namespace {

// The cancel message ends with this text too, so after a cancel the status reads as the idle one
// behind a prefix.
const QString kIdleText = QStringLiteral(
    "Find Duplicates reads the run's files of equal size and lists those of equal content and "
    "the directories that are copies of others. Nothing is changed on the disk.");

// The table's rows, made with the answer.
struct PreparedRows {
    // Filled on the search's thread and carried to ShowAnswer in the answer's `prepared` pointer,
    // which ShowAnswer casts back with static_cast, so only a PreparedRows may be stored there.
    std::vector<DuplicateRow> rows;
    // The groups the rows hold, which is fewer than the answer's when kDuplicateRowsShown cut some
    // off.
    std::size_t groups = 0;
};

// The count comes in the locale's grouping, and the singular is used only for exactly one:
// Plural(1, "file", "files") gives "1 file", Plural(0, ...) gives "0 files".
QString Plural(std::uint64_t n, const char* one, const char* many) {
    return CountText(n) + QLatin1Char(' ') + QString::fromLatin1(n == 1 ? one : many);
}

}  // namespace

DuplicatesTab::DuplicatesTab(Parts parts, QWidget* parent)
    : QWidget(parent), parts_(std::move(parts)), treeModel_(parts_.model) {
    setObjectName(QStringLiteral("duplicatesTab"));
    find_ = new QAction(QStringLiteral("Find &Duplicates"), this);
    find_->setObjectName(QStringLiteral("actionFindDuplicates"));
    find_->setToolTip(QStringLiteral("Find files of equal content and identical directories"));
    // Disabled until RunEnded sees a completed walk with files.
    find_->setEnabled(false);
    auto* findButton = new QToolButton(this);
    findButton->setObjectName(QStringLiteral("duplicatesFindButton"));
    findButton->setDefaultAction(find_);
    findButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("duplicatesCancel"));
    cancel_->setAutoDefault(false);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("duplicatesProgress"));
    // Bytes do not fit an int: the bar counts thousandths.
    progress_->setRange(0, 1000);
    markOnMap_ = new QCheckBox(QStringLiteral("Mark copies on the map"), this);
    markOnMap_->setObjectName(QStringLiteral("duplicatesMarkOnMap"));
    markOnMap_->setChecked(true);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("duplicatesStatus"));
    status_->setWordWrap(true);
    status_->setTextFormat(Qt::PlainText);
    model_ = new DuplicatesModel(this);
    table_ = MakeViewTable(this, model_);
    table_->setObjectName(QStringLiteral("duplicatesTable"));
    // Starts in the order MakeRows gives, largest reclaimable first.
    table_->sortByColumn(DuplicatesModel::kReclaimable, Qt::DescendingOrder);
    // Widths for the three number columns only; the path column, being last, stretches over the
    // rest.
    SetColumnChars(*table_, {10, 9, 6});
    KeepNumbersWhole(
        *table_, {DuplicatesModel::kReclaimable, DuplicatesModel::kSize, DuplicatesModel::kCopies});

    auto* bar = new QHBoxLayout;
    bar->addWidget(findButton);
    bar->addWidget(progress_, 1);
    bar->addWidget(cancel_);
    bar->addWidget(markOnMap_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(status_);
    layout->addWidget(table_, 1);
    // Hides the bar and Cancel; Find stays disabled because files_ is still null.
    Showing(false);
    status_->setText(QStringLiteral("Find Duplicates can run once a walk has completed."));

    work_ = new DuplicateSearchWork(this);
    connect(find_, &QAction::triggered, this, &DuplicatesTab::Find);
    connect(cancel_, &QPushButton::clicked, this, &DuplicatesTab::Cancel);
    connect(work_, &DuplicateSearchWork::Progress, this, &DuplicatesTab::ShowProgress);
    connect(work_, &DuplicateSearchWork::Finished, this, &DuplicatesTab::ShowAnswer);
    // A cancelled search leaves no answer. Find already ran ClearAnswer, so only the bar and the
    // text change here, and SearchEnded is emitted as it is for an answer.
    connect(work_, &DuplicateSearchWork::Cancelled, this, [this] {
        Showing(false);
        status_->setText(QStringLiteral("Cancelled: nothing found. ") + kIdleText);
        emit SearchEnded();
    });
    // Re-marks the chosen group when checked, or clears the map's marks when unchecked.
    connect(markOnMap_, &QCheckBox::toggled, this, &DuplicatesTab::MarkGroup);
    // currentRowChanged also fires on keyboard moves, so the arrow keys choose rows as clicks do.
    // An invalid current index, as after the table is cleared, is ignored.
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) RowChosen(current.row());
            });
    // Resolves a row through the answer's own store rather than files_, so the paths are those of
    // the run the search read. A directory row opens itself, and a file row opens its folder.
    AddEntryMenu(*table_, QStringLiteral("Duplicates"),
                 [this](int row) -> std::optional<EntryTarget> {
                     if (!answer_ || row < 0 || row >= model_->rowCount()) return std::nullopt;
                     const FileStore& store = *answer_->store;
                     const DuplicateRow& r = model_->RowAt(row);
                     const std::string folder = store.Path(r.dir);
                     if (r.directory) return EntryTarget{folder, folder};
                     return EntryTarget{JoinPath(folder, store.FileName(r.file)), folder};
                 });
}

DuplicatesTab::~DuplicatesTab() {
    // The search's thread is left to stop on its own (see DuplicateSearchWork).
    if (treeModel_ && treeModel_->Duplicated() == column_.get()) treeModel_->SetDuplicated(nullptr);
}

void DuplicatesTab::RunStarting() {
    // Stops any search and forgets the previous run's files and answer; Find stays off until
    // RunEnded.
    work_->Cancel();
    files_.reset();
    ClearAnswer();
    find_->setEnabled(false);
    status_->setText(QStringLiteral("Find Duplicates can run when the walk completes."));
}

void DuplicatesTab::RunEnded(RunOutcome outcome, std::shared_ptr<const FileStore> files) {
    // A refused run changed nothing, so the previous files, button state and text stay as they
    // were.
    if (outcome == RunOutcome::kRefused) return;
    // Only a completed run's files are kept; any other outcome leaves files_ null.
    files_ = outcome == RunOutcome::kCompleted ? std::move(files) : nullptr;
    // A search started earlier may still report running, and Find stays off until it ends.
    find_->setEnabled(files_ != nullptr && !Searching());
    if (files_) {
        status_->setText(kIdleText);
    } else if (outcome == RunOutcome::kCompleted) {
        status_->setText(QStringLiteral(
            "Find Duplicates reads the files themselves: a scan read back holds their sizes, not "
            "their content. Walk the directory to search it."));
    } else {
        status_->setText(QStringLiteral("Find Duplicates needs a completed walk."));
    }
}

void DuplicatesTab::Find() {
    if (!files_ || Searching()) return;
    // The previous answer leaves the table, the tree column and the map before the new search
    // begins.
    ClearAnswer();
    Showing(true);
    progress_->setValue(0);
    progress_->setFormat(QStringLiteral("Starting..."));
    status_->setText(QStringLiteral("Finding files of equal content..."));
    // The rows' texts are made on the search's thread: a path each.
    work_->Start(files_, DuplicateSettings{}, [](DuplicateAnswer& answer) {
        auto rows = std::make_shared<PreparedRows>();
        rows->rows = DuplicatesModel::MakeRows(*answer.store, answer.result, kDuplicateRowsShown,
                                               rows->groups);
        answer.prepared = std::move(rows);
    });
}

void DuplicatesTab::Cancel() { work_->Cancel(); }

void DuplicatesTab::Showing(bool searching) {
    progress_->setVisible(searching);
    cancel_->setVisible(searching);
    // Find is enabled only while idle with files present.
    find_->setEnabled(!searching && files_ != nullptr);
}

void DuplicatesTab::ShowProgress(const DuplicateProgress& p) {
    // A bytesToRead of zero becomes one so the division is defined, and bytesRead is capped at the
    // whole so the bar stays within 0..1000. For example, 3 GiB read of 12 GiB gives 250.
    const std::uint64_t whole = std::max<std::uint64_t>(p.bytesToRead, 1);
    progress_->setValue(
        static_cast<int>(std::min<std::uint64_t>(p.bytesRead, whole) * 1000 / whole));
    progress_->setFormat(SizeText(p.bytesRead) + QStringLiteral(" of ") + SizeText(p.bytesToRead));
    status_->setText(QStringLiteral("Reading files: ") + Plural(p.filesLeft, "file", "files") +
                     QStringLiteral(" left"));
}

void DuplicatesTab::ShowAnswer(std::shared_ptr<const DuplicateAnswer> answer) {
    Showing(false);
    answer_ = std::move(answer);
    const DuplicateResult& result = answer_->result;
    std::size_t groups = 0;
    // Uses the rows made on the search's thread, or makes them here on the window's thread when
    // the answer carries none.
    if (const auto* prepared = static_cast<const PreparedRows*>(answer_->prepared.get())) {
        groups = prepared->groups;
        model_->SetRows(prepared->rows);
    } else {
        model_->SetRows(
            DuplicatesModel::MakeRows(*answer_->store, result, kDuplicateRowsShown, groups));
    }
    // Counts every group the answer holds: each directory group, plus each file group no directory
    // group covers. A covered flag missing past the vector's end counts as not covered. For
    // example, 2 directory groups and 5 file groups, 3 of them covered, give 4.
    std::size_t all = result.directoryGroups.size();
    for (std::size_t i = 0; i < result.groups.size(); ++i)
        if (i >= result.covered.size() || !result.covered[i]) ++all;
    QString text = Plural(all, "group", "groups") + QStringLiteral(", ") +
                   SizeText(result.Reclaimable()) + QStringLiteral(" reclaimable");
    // Says how many groups are shown when the row limit left some out.
    if (groups < all) {
        text += QStringLiteral(" (the ") + CountText(groups) + QStringLiteral(" largest shown)");
    }
    text += QLatin1Char('.');
    QStringList unreadable;
    // The tooltip lists the names the answer kept and counts the rest: 12 unreadable files with 10
    // names kept add "and 2 more".
    if (result.unreadable > 0) {
        text += QLatin1Char(' ') + Plural(result.unreadable, "file", "files") +
                QStringLiteral(" could not be read (the tooltip names them).");
        unreadable << QStringLiteral("Could not be read:");
        for (const std::string& name : answer_->unreadableNames) unreadable << NameText(name);
        if (result.unreadable > answer_->unreadableNames.size()) {
            unreadable << QStringLiteral("and ") +
                              CountText(result.unreadable - answer_->unreadableNames.size()) +
                              QStringLiteral(" more");
        }
    }
    // Set even when the list is empty, which clears an earlier answer's tooltip.
    status_->setToolTip(unreadable.join(QLatin1Char('\n')));
    if (result.changedWhileRead > 0) {
        text += QLatin1Char(' ') + Plural(result.changedWhileRead, "file", "files") +
                QStringLiteral(" changed while read, left out.");
    }
    status_->setText(text);
    // The tree column needs both the model and the map-tree link; without them only the table
    // shows the answer. The column shares ownership of answer_.
    if (parts_.model && parts_.link) {
        column_ = std::make_unique<DuplicatedColumn>(answer_, *parts_.link);
        parts_.model->SetDuplicated(column_.get());
        // The column shows (View → Tree Columns) while it is filled.
        if (parts_.tree) parts_.tree->resizeColumnToContents(kDuplicatedColumn);
    }
    emit SearchEnded();
}

void DuplicatesTab::ClearAnswer() {
    status_->setToolTip(QString());
    // Detaches the column before destroying it, and only when the model still shows this tab's
    // column.
    if (parts_.model && parts_.model->Duplicated() == column_.get())
        parts_.model->SetDuplicated(nullptr);
    column_.reset();
    answer_.reset();
    model_->Clear();
    // -1 means no group is chosen, so MarkGroup marks nothing until a row is chosen again.
    chosenGroup_ = -1;
    // An empty list clears the previous answer's marks from the map.
    if (parts_.map) parts_.map->SetMarkedTiles({});
}

void DuplicatesTab::RowChosen(int row) {
    // Ignores an index from a table that has since been cleared or refilled.
    if (!answer_ || row < 0 || row >= model_->rowCount()) return;
    const DuplicateRow& r = model_->RowAt(row);
    chosenGroup_ = static_cast<int>(r.group);
    // The row's directory (a file's own) becomes the tree's current one.
    if (parts_.link && parts_.model && parts_.tree) {
        // A directory without a tree node (kNoNode) or without a model index leaves the tree as it
        // is.
        const NodeId node = parts_.link->NodeOf(r.dir);
        const QModelIndex index = node == kNoNode ? QModelIndex() : parts_.model->IndexOf(node);
        if (index.isValid()) {
            parts_.tree->setCurrentIndex(index);
            parts_.tree->scrollTo(index);
            if (parts_.list) parts_.list(index);
        }
    }
    // Only a file row outlines a tile; a directory row leaves the outline as it was.
    if (parts_.map && !r.directory) parts_.map->SetOutlinedFile(r.dir, r.file);
    MarkGroup();
}

// Rebuilds the marks from scratch: one tile per row of the chosen group, the directory's own for a
// directory row and the file's for a file row. With the box unchecked or no group chosen the list
// is empty, which clears the marks.
void DuplicatesTab::MarkGroup() {
    if (!parts_.map) return;
    std::vector<MapView::MarkedTile> tiles;
    if (markOnMap_->isChecked() && chosenGroup_ >= 0) {
        for (const DuplicateRow& row :
             model_->GroupRows(static_cast<std::uint32_t>(chosenGroup_))) {
            tiles.push_back(
                {row.dir, row.directory ? std::nullopt : std::optional<FileIndex>(row.file)});
        }
    }
    parts_.map->SetMarkedTiles(std::move(tiles));
}

}  // namespace tolvane::ui
