/*
 * Builds the Largest Files, Types, Age and Find tabs into the given pane and keeps one ViewFiles
 * value that each of them is shown. That value holds the last completed run's store, the measure
 * the tree shows, the tree's current directory as a store index, and, while comparing, a change
 * set. Run events, Walk Again, measure changes, selection changes and comparison toggles each
 * update it and end in Refresh, which hands it to all four tabs. Choices made in the tabs flow
 * back: revealing moves the tree's current index and outlines a file on the map, and a chosen type
 * or period narrows Largest Files with a filter and brings that tab forward.
 */
#include "ui/views/file_views.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTabWidget>
#include <QTreeView>

#include "analysis/name_find.h"
#include "compare/tree_comparison.h"
#include "ui/map/map_tree_link.h"
#include "ui/map/map_view.h"
#include "ui/tree/tree_model.h"
#include "ui/views/age_tab.h"
#include "ui/views/find_tab.h"
#include "ui/views/largest_files_tab.h"
#include "ui/views/types_tab.h"

namespace tolvane::ui {

FileViews::FileViews(Parts parts, QObject* parent) : QObject(parent), parts_(std::move(parts)) {
    QTabWidget& pane = *parts_.pane;
    largest_ = new LargestFilesTab(&pane);
    types_ = new TypesTab(&pane);
    age_ = new AgeTab(&pane);
    find_ = new FindTab(&pane);
    // addTab appends, so these four land after whatever tabs the pane already holds;
    // kLargestFilesTab to kFindTab in the header are consecutive, so this adding order has to
    // match theirs.
    pane.addTab(largest_, QStringLiteral("Largest Files"));
    pane.addTab(types_, QStringLiteral("Types"));
    pane.addTab(age_, QStringLiteral("Age"));
    pane.addTab(find_, QStringLiteral("Find"));
    // The text a tab shows while there is no store, before the first run ends.
    files_.reason = QStringLiteral("This view fills when a run completes.");

    connect(largest_, &LargestFilesTab::FileChosen, this, &FileViews::RevealFile);
    connect(find_, &FindTab::Revealed, this, &FileViews::Reveal);
    connect(types_, &TypesTab::TypeSelected, this,
            [this](std::optional<TypeKey> type) { parts_.map->SetHighlight(type); });
    connect(types_, &TypesTab::TypeListed, this, [this](TypeKey type, const QString& label) {
        // A default filter with only its type part switched on, so Largest Files lists one type
        // and says which by its label.
        FileFilter filter;
        filter.anyType = false;
        filter.type = type;
        ListLargest(filter, QStringLiteral("type ") + label);
    });
    connect(age_, &AgeTab::PeriodChosen, this, [this](Period period, const QString& label) {
        FileFilter filter;
        filter.anyTime = false;
        filter.period = period;
        ListLargest(filter, QStringLiteral("modified in ") + label);
    });
    // The selected directory is the subtree the views may look below.
    connect(parts_.tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        // RevealDirectory moves the tree's current index itself; without this guard the tabs would
        // rescope to the revealed directory and the Find or Largest Files answer that led there
        // would be replaced.
        if (!revealing_) Refresh();
    });
    // Refresh reads ShownMeasure again, so a switch between length and space on disk reaches every
    // tab.
    connect(parts_.model, &DirectoryTreeModel::MeasureChanged, this, &FileViews::Refresh);
    // Run once at construction so the tabs show the reason text before any run.
    Refresh();
}

void FileViews::AddFindAction(QMenu& edit) {
    QAction* find = edit.addAction(QStringLiteral("&Find..."));
    find->setObjectName(QStringLiteral("actionFind"));
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // The Find tab is made current before Activate, so whatever Activate does happens on a tab
    // that is in sight.
    connect(find, &QAction::triggered, this, [this] {
        parts_.pane->setCurrentWidget(find_);
        find_->Activate();
    });
}

void FileViews::RunStarting() {
    // The old run's store and change set are dropped at once, so no tab queries files whose
    // directories no longer match the tree being refilled.
    files_.store.reset();
    files_.change.reset();
    files_.reason = QStringLiteral("This view fills when the run completes.");
    Refresh();
}

void FileViews::RunEnded(RunOutcome outcome, std::shared_ptr<const FileStore> files) {
    switch (outcome) {
        case RunOutcome::kCompleted:
            files_.store = std::move(files);
            files_.reason.clear();
            break;
        case RunOutcome::kCancelled:
            files_.store.reset();
            files_.reason = QStringLiteral("Nothing to show: the last run was cancelled.");
            break;
        case RunOutcome::kFailed:
            files_.store.reset();
            files_.reason = QStringLiteral("Nothing to show: the last run stopped on an error.");
            break;
        case RunOutcome::kRefused:
            // A refused run changes nothing: the previous store and reason stay, and no Refresh is
            // needed.
            return;
    }
    Refresh();
}

void FileViews::TreeChanged() { Refresh(); }

void FileViews::SetComparing(bool comparing) {
    // There is no comparison unless comparing is asked for and the window gave a callback for it.
    const TreeComparison* comparison =
        comparing && parts_.comparison ? parts_.comparison() : nullptr;
    // Reset first, so turning comparing off, or comparing with no store, leaves no change set
    // behind.
    files_.change.reset();
    if (comparison && files_.store) {
        // The earlier run kept directories only: a file is known to be new
        // when its directory is, and changed when modified since that run.
        auto change = std::make_shared<FileChange>();
        const std::optional<FileTime> since =
            parts_.comparedTime ? parts_.comparedTime() : std::nullopt;
        // An unknown time of the earlier run is stored as kUnknownTime, and the note below then
        // leaves out its "or modified since" clause.
        change->since = since.value_or(kUnknownTime);
        const std::size_t dirs = files_.store->DirectoryCount();
        change->newDirectory.assign(dirs, false);
        // One flag per store directory, true only when it maps to a tree node inside the
        // comparison's range that the comparison does not know. For example, node 7 with a
        // comparison of Size 5 stays false, since it is outside that range.
        for (DirIndex d = 0; d < dirs; ++d) {
            const NodeId node = parts_.link->NodeOf(d);
            change->newDirectory[d] =
                node != kNoNode && node < comparison->Size() && !comparison->Known(node);
        }
        files_.change = std::move(change);
        // Each comparison gets its own id, starting at 1, so a tab whose store, scope and choices
        // are unchanged still asks again when a new comparison arrives.
        files_.changeId = ++changes_;
        const QString when =
            since ? QStringLiteral(" or modified since it (") + TimeText(*since) + QLatin1Char(')')
                  : QString();
        largest_->SetNote(QStringLiteral("Compared with an earlier run: the Change column marks "
                                         "the files in directories new since it") +
                          when +
                          QStringLiteral(". It keeps directories only, so a file's own growth, "
                                         "and what was deleted, show in the tree's Change "
                                         "column."));
    } else {
        largest_->SetNote(QString());
    }
    Refresh();
}

void FileViews::Refresh() {
    // haveSelected starts false and is set only when the current node maps to a store directory
    // below DirectoryCount; selected may keep an old value, which haveSelected then hides.
    files_.measure = parts_.model->Tree().ShownMeasure();
    files_.haveSelected = false;
    const NodeId node = parts_.model->NodeOf(parts_.tree->currentIndex());
    if (files_.store && node != kNoNode) {
        if (const std::optional<DirIndex> dir = parts_.link->DirOf(node)) {
            files_.haveSelected = *dir < files_.store->DirectoryCount();
            files_.selected = *dir;
        }
    }
    // Each tab gets the same value, one after another.
    largest_->Show(files_);
    types_->Show(files_);
    age_->Show(files_);
    find_->Show(files_);
}

void FileViews::RevealDirectory(DirIndex dir) {
    const NodeId node = parts_.link->NodeOf(dir);
    // A directory with no tree node, or whose node has no model index, is not revealed, and
    // nothing else happens.
    if (node == kNoNode) return;
    const QModelIndex index = parts_.model->IndexOf(node);
    if (!index.isValid()) return;
    revealing_ = true;
    parts_.tree->setCurrentIndex(index);
    parts_.tree->scrollTo(index);
    revealing_ = false;
    // The Contents pane lists the directory, as a click in the tree would; the list callback is
    // optional.
    if (parts_.list) parts_.list(index);
}

void FileViews::RevealFile(FileRef file) {
    RevealDirectory(file.dir);
    // The map outlines the file itself, after its directory is selected in the tree.
    parts_.map->SetOutlinedFile(file.dir, file.file);
}

void FileViews::Reveal(const FoundName& found) {
    if (found.directory) {
        RevealDirectory(found.dir);
    } else {
        RevealFile({found.file, found.dir});
    }
}

void FileViews::ListLargest(const FileFilter& filter, const QString& what) {
    largest_->ShowOnly(filter, what);
    // The narrowed list is brought forward so the choice in Types or Age has a visible result.
    parts_.pane->setCurrentWidget(largest_);
}

}  // namespace tolvane::ui
