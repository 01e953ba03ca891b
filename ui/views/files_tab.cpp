/*
 * Lists the tree's current directory as a table: its subdirectories from the tree and, when its
 * store directory is known, its files from the run's store. ListCurrent only marks the listing
 * stale and queues a Fill for the next event-loop turn while the tab is in sight, and showEvent
 * fills a stale tab when it comes into sight, so no work is done on a hidden tab. running_,
 * linked_ and replaced_ decide in DirOf how a tree node maps to a store directory: by equal
 * numbering during a run, and after it through MapTreeLink minus the directories Walk Again
 * replaced. Signals from the tree model keep the table off nodes that moved or vanished.
 */
#include "ui/views/files_tab.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/map/map_tree_link.h"
#include "ui/tree/share_bar_delegate.h"
#include "ui/tree/tree_columns.h"
#include "ui/tree/tree_model.h"
#include "ui/views/entry_menu.h"
#include "ui/views/file_view_parts.h"
#include "ui/views/files_tab_model.h"

namespace tolvane::ui {
namespace {

QString Counted(std::uint64_t n, const char* one, const char* many) {
    const QLocale locale;
    const NumberSeparators seps{locale.groupSeparator().toStdString(),
                                locale.decimalPoint().toStdString()};
    // The noun follows the count: 1 takes `one`, while 0, 2 and more take `many`.
    return GroupedCount(n, seps) + QLatin1Char(' ') + QString::fromLatin1(n == 1 ? one : many);
}

QTableView* MakeTable(QWidget* parent, FilesTabModel* model) {
    auto* table = new QTableView(parent);
    table->setObjectName(QStringLiteral("tblFiles"));
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideMiddle);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows of one height: the view never measures the rows out of sight.
    QHeaderView* rows = table->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // The font's height plus 6 pixels, the same for every row.
    rows->setDefaultSectionSize(table->fontMetrics().height() + 6);
    // One delegate, owned by the table, draws the Size and Change cells.
    auto* bars = new ShareBarDelegate(table);
    table->setItemDelegateForColumn(kEntrySizeColumn, bars);
    table->setItemDelegateForColumn(kEntryChangeColumn, bars);
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(kEntryNameColumn, QHeaderView::Stretch);
    header->setMinimumSectionSize(40);
    const QFontMetrics metrics(table->font());
    // Columns are sized from sample texts measured in the table's font, so they fit values of that
    // width in the locale's font.
    header->resizeSection(kEntrySizeColumn,
                          metrics.horizontalAdvance(QStringLiteral("1023.9 KiB")) + 80);
    header->resizeSection(kEntryTypeColumn,
                          metrics.horizontalAdvance(QStringLiteral("(no extension)")) + 16);
    FitTimeColumn(*table, kEntryModifiedColumn);
    header->resizeSection(kEntryChangeColumn,
                          metrics.horizontalAdvance(QStringLiteral("+1023.9 KiB")) + 80);
    // Hidden until ComparisonChanged shows it for a comparison.
    header->setSectionHidden(kEntryChangeColumn, true);
    // Largest first, as the listing puts them.
    header->setSortIndicator(kEntrySizeColumn, Qt::DescendingOrder);
    // Enabling sorting makes the view sort by the indicator set just before, so the model is first
    // ordered by size, descending.
    table->setSortingEnabled(true);
    return table;
}

}  // namespace

FilesTab::FilesTab(Parts parts, QWidget* parent) : QWidget(parent), parts_(std::move(parts)) {
    setObjectName(QStringLiteral("tabFiles"));
    DirectoryTreeModel* treeModel = parts_.treeModel;
    FilesTabModel::Comparing comparing;
    // The lambda asks the tree model for its overlay on each call, so the table follows a
    // comparison that comes or goes later.
    comparing.overlay = [treeModel] { return treeModel->Overlay(); };
    comparing.comparison = parts_.comparison;
    model_ = new FilesTabModel(treeModel->Tree(), std::move(comparing), this);
    // Owned by the tab; it is reset at each run's end and asked for store directories in DirOf.
    link_ = new MapTreeLink(*treeModel, this);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("lblFilesStatus"));
    status_->setTextFormat(Qt::PlainText);
    status_->setContentsMargins(4, 2, 4, 2);
    table_ = MakeTable(this, model_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(status_);
    layout->addWidget(table_);

    auto* copy = new QAction(QStringLiteral("&Copy"), table_);
    copy->setObjectName(QStringLiteral("actionCopyFiles"));
    copy->setShortcut(QKeySequence::Copy);
    // The shortcut fires only while the table has the focus, so Ctrl+C elsewhere in the window is
    // left alone.
    copy->setShortcutContext(Qt::WidgetShortcut);
    table_->addAction(copy);
    connect(copy, &QAction::triggered, this, &FilesTab::CopyRows);
    // The view would copy its current cell alone when the shortcut does not
    // reach the action (the keys sent to it without the focus).
    table_->installEventFilter(this);
    // The tree's commands on a directory, here on the row's entry (a file
    // opens the folder that holds it).
    AddEntryMenu(
        *table_, QStringLiteral("Files"),
        [this](int row) -> std::optional<EntryTarget> {
            // The menu's row is checked against the model first; a row out of range gives no
            // target and so no commands.
            if (row < 0 || row >= model_->rowCount()) return std::nullopt;
            const bool directory = model_->DirectoryAt(row) != kNoNode;
            std::string path = model_->PathAt(row);
            // A file's folder is the listed directory's path, taken from its tag.
            std::string folder = directory ? path : model_->Tree().Tag(model_->Listed());
            return EntryTarget{std::move(path), std::move(folder)};
        },
        copy);
    connect(table_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        const NodeId node = model_->DirectoryAt(index.row());
        // A double click on a file row does nothing; only subdirectory rows emit.
        if (node != kNoNode) emit DirectoryActivated(node);
    });

    connect(parts_.treeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &FilesTab::ListCurrent);
    // A tree emptied for a run, or renumbered by Walk Again: no node listed
    // may be asked about any more.
    connect(treeModel, &QAbstractItemModel::modelReset, this, [this] {
        // The rows are emptied at once, but the listing waits for the next ListCurrent or
        // showEvent, because the tree is still being refilled.
        model_->Clear();
        stale_ = true;
    });
    connect(treeModel, &DirectoryTreeModel::NodesRenumbered, this, [this] {
        model_->Clear();
        // The nodes' numbers changed, so rows keyed by the old numbers are dropped before the
        // current directory is listed again.
        ListCurrent();
    });
    // New totals change sizes and shares, which the model re-sorts and repaints itself.
    connect(treeModel, &DirectoryTreeModel::MeasureChanged, model_, &FilesTabModel::TotalsChanged);
    // A directory selected while being walked is listed the moment its walk
    // is done (its row gains its total then), not at the run's end.
    connect(treeModel, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last) {
                // Only while a run goes and the table is waiting, as Fill leaves it for a
                // directory still being walked.
                if (!running_ || !stale_) return;
                const QModelIndex current = parts_.treeView->currentIndex();
                // Only when the changed rows include the current one, under the same parent.
                if (!current.isValid() || current.parent() != first.parent() ||
                    current.row() < first.row() || current.row() > last.row())
                    return;
                const NodeId node = parts_.treeModel->NodeOf(current);
                // Listed only once its walk is finished; an earlier change to its row keeps it
                // waiting.
                if (node != kNoNode && model_->Tree().IsFinished(node)) ListCurrent();
            });
    // The first listing; it is queued only if the tab is already visible, and otherwise showEvent
    // fills it.
    ListCurrent();
}

void FilesTab::RunStarting() {
    // During a run DirOf maps nodes by equal numbering, so the link and the replaced list from the
    // last run are dropped.
    model_->Clear();
    running_ = true;
    linked_ = false;
    replaced_.clear();
    ListCurrent();
}

void FilesTab::RunEnded() {
    running_ = false;
    linked_ = true;
    // The link is rebuilt for the finished tree's size, and from now on DirOf goes through it.
    link_->Reset(model_->Tree().Size());
    ListCurrent();
}

void FilesTab::FilesReplaced(NodeId node) {
    // Before RunEnded there is no link to map `node` through, so the call is ignored.
    if (!linked_) return;
    if (const std::optional<DirIndex> dir = link_->DirOf(node)) {
        // The sorted insert keeps replaced_ ready for binary_search in DirOf; a directory replaced
        // twice is stored twice, which binary_search still finds.
        replaced_.insert(std::lower_bound(replaced_.begin(), replaced_.end(), *dir), *dir);
    }
}

void FilesTab::ComparisonChanged(bool comparing) {
    // The Change column is shown only while comparing.
    table_->horizontalHeader()->setSectionHidden(kEntryChangeColumn, !comparing);
    if (model_->Listed() != kNoNode) {
        // Refilled only if a directory is listed; a hidden tab stays stale until showEvent.
        stale_ = true;
        if (isVisible()) Fill();
    }
}

// Repeated calls within one event-loop turn each queue a lambda, but the first Fill clears stale_,
// so the rest return without filling again.
void FilesTab::ListCurrent() {
    stale_ = true;
    // Arrow keys held down in the tree move many times a second: the table
    // is filled once they pause, and only while it is in sight.
    if (isVisible())
        QTimer::singleShot(0, this, [this] {
            if (stale_ && isVisible()) Fill();
        });
}

bool FilesTab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        CopyRows();
        // Consumed, so the table's own copy of its current cell never runs.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FilesTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A tab that came into sight stale fills now, since the queued fill of ListCurrent ran only
    // while it was visible.
    if (stale_) Fill();
}

std::optional<DirIndex> FilesTab::DirOf(NodeId node, const FileStore& store) const {
    // While the run fills the store, directories are numbered as the tree's.
    if (running_) {
        // While the store fills, a node below its directory count is that directory; for example,
        // node 5 with 4 store directories has no files yet.
        if (node < store.DirectoryCount()) return node;
        return std::nullopt;
    }
    if (!linked_) return std::nullopt;
    const std::optional<DirIndex> dir = link_->DirOf(node);
    // Walk Again put new directories below it, so the files the store holds for it are out of date
    // and none are shown.
    if (dir && std::binary_search(replaced_.begin(), replaced_.end(), *dir)) return std::nullopt;
    return dir;
}

void FilesTab::Fill() {
    // Cleared before the checks, so every early return except the one below leaves the tab
    // current.
    stale_ = false;
    const DirectoryTree& tree = model_->Tree();
    const NodeId node = parts_.treeModel->NodeOf(parts_.treeView->currentIndex());
    // No current directory, or a node beyond the tree, empties the table with a hint.
    if (node == kNoNode || node >= tree.Size()) {
        model_->Clear();
        status_->setText(QStringLiteral("Select a directory in the tree to list its files."));
        return;
    }
    if (!tree.IsFinished(node)) {
        model_->Clear();
        status_->setText(QStringLiteral("Being walked: listed when its walk is done."));
        // Listed when its row gains its total, or at the run's end.
        stale_ = true;
        return;
    }
    // Without a store there is no directory to map, and only subdirectories are listed.
    std::shared_ptr<const FileStore> files = parts_.files ? parts_.files() : nullptr;
    const std::optional<DirIndex> dir = files ? DirOf(node, *files) : std::nullopt;
    model_->Show(node, files, dir);
    const std::uint64_t fileCount = dir ? files->FilesIn(*dir) : 0;
    const std::uint64_t subdirs = tree.ChildCount(node);
    QString text = Counted(subdirs, "subdirectory", "subdirectories");
    if (dir) {
        // For example, 12 files and 3 subdirectories read "12 files, 3 subdirectories".
        text = Counted(fileCount, "file", "files") + QStringLiteral(", ") + text;
    } else {
        // With no store directory the line gives only the subdirectory count and says why files
        // are missing.
        text += QStringLiteral("; its files are not known (walked again since the run)");
    }
    status_->setText(text);
}

std::vector<int> FilesTab::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // Selection order is the order of clicks; sorting puts the copied lines in row order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void FilesTab::CopyRows() {
    const std::vector<int> rows = SelectedRows();
    // Nothing selected leaves the clipboard as it was.
    if (rows.empty()) return;
    QGuiApplication::clipboard()->setText(model_->RowsText(rows));
}

}  // namespace tolvane::ui
