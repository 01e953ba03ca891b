/*
 * Joins the main window to a HistoryController: it adds File → History, builds the Trend tab
 * around a TrendChart, records a completed run when asked, and passes a chosen run on for
 * comparison. The window calls RunStarting and then RunCompleted around each walk, and started_
 * carries the start time between the two. Trend data flows one way: RefreshTrend asks the
 * controller to read, and the controller's TrendRead signal brings ShowTrend, which fills the
 * chart and its label. The dialog is made on first use and then kept. Comparisons from the dialog
 * and from the chart both go ahead only while the compare action is enabled.
 */
#include "ui/history/window_history.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <ctime>

#include "format/visible_text.h"
#include "model/directory_tree.h"
#include "ui/base/bytes_text.h"
#include "ui/compare/compare_controller.h"
#include "ui/history/history_controller.h"
#include "ui/history/history_dialog.h"
#include "ui/history/trend_chart.h"
#include "ui/tree/tree_model.h"

namespace tolvane::ui {
namespace {

std::int64_t Now() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace

WindowHistory::WindowHistory(Parts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)) {
    history_ = new HistoryController(parts_.window, parts_.compare);

    historyAction = new QAction(QStringLiteral("&History..."), this);
    historyAction->setObjectName(QStringLiteral("actionHistory"));
    historyAction->setToolTip(
        QStringLiteral("The remembered runs of this directory, to compare with"));
    connect(historyAction, &QAction::triggered, this, &WindowHistory::OpenDialog);
    // Beside the other comparison, above Exit.
    QAction* compare = parts_.compare->compareAction;
    const QList<QAction*> actions = parts_.file->actions();
    // The new action is inserted before whatever follows compare, which puts it right after
    // compare. When compare is missing or last, the null "before" appends it at the end.
    const qsizetype at = actions.indexOf(compare);
    parts_.file->insertAction(at >= 0 && at + 1 < actions.size() ? actions[at + 1] : nullptr,
                              historyAction);

    trendTab_ = new QWidget;
    trendTab_->setObjectName(QStringLiteral("trendTab"));
    auto* layout = new QVBoxLayout(trendTab_);
    trendLabel_ = new QLabel(trendTab_);
    trendLabel_->setObjectName(QStringLiteral("trendLabel"));
    trendLabel_->setTextFormat(Qt::PlainText);
    trendLabel_->setWordWrap(true);
    chart_ = new TrendChart(trendTab_);
    layout->addWidget(trendLabel_);
    layout->addWidget(chart_, 1);
    // The tab widget takes ownership of the page, which is why trendTab_ is created without a
    // parent.
    parts_.pane->addTab(trendTab_, QStringLiteral("Trend"));
    trendLabel_->setText(QStringLiteral("The selected directory's total at each remembered run."));

    // Both a tab switch and a move of the tree's current item reread the trend; RefreshTrend
    // ignores both unless the Trend tab is the one showing.
    connect(parts_.pane, &QTabWidget::currentChanged, this, [this] { RefreshTrend(); });
    connect(parts_.tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { RefreshTrend(); });
    connect(history_, &HistoryController::TrendRead, this, &WindowHistory::ShowTrend);
    // Only a successful record can add a point, so the trend and any open dialog are refreshed
    // only then.
    connect(history_, &HistoryController::Recorded, this, [this](bool ok) {
        if (!ok) return;
        RefreshTrend();
        if (dialog_ && dialog_->isVisible()) dialog_->ShowRoot(parts_.root());
    });
    connect(chart_, &TrendChart::PointChosen, this, &WindowHistory::CompareWithPoint);
    // The dialog's ability to compare follows the compare action's enabled state, which
    // QAction::changed reports.
    connect(parts_.compare->compareAction, &QAction::changed, this, [this] {
        if (dialog_) dialog_->SetCanCompare(CanCompare());
    });
}

bool WindowHistory::RememberByDefault() const { return history_->DatabaseExists(); }

bool WindowHistory::CanCompare() const { return parts_.compare->compareAction->isEnabled(); }

// Clears the chart so the previous tree's points are not shown while the new walk runs.
void WindowHistory::RunStarting() {
    started_ = Now();
    chart_->SetPoints({});
}

void WindowHistory::RunCompleted(bool remember, const RunSettings& settings, const WalkRun& run) {
    const DirectoryTree& tree = parts_.model->Tree();
    // An empty tree has nothing to record, yet the trend is still refreshed below.
    if (remember && !tree.Empty()) {
        RunFacts facts;
        const NodeId root = tree.Root();
        facts.root = tree.Tag(root);
        // started_ is 0 only if RunStarting has never run; then the end time serves as the start
        // too.
        facts.started = started_ != 0 ? started_ : Now();
        facts.ended = Now();
        facts.measure = tree.ShownMeasure();
        facts.countLinksOnce = settings.countLinksOnce;
        // Exclusions become a single text with one pattern per line, and the line "caches" stands
        // for the cache-directory option.
        for (const std::string& p : settings.exclusions.patterns) facts.exclusions += p + '\n';
        if (settings.exclusions.cacheDirectories) facts.exclusions += "caches\n";
        facts.total = tree.Shown(root);
        facts.files = tree.Files(root);
        facts.directories = tree.Size();
        facts.unreadDirectories = run.UnreadDirectories();
        facts.unreadEntries = run.UnreadEntries();
        // The record reads its own copy: the window's tree changes with
        // Walk Again or the next run while the record may still go on.
        auto copy = std::make_shared<DirectoryTree>(tree);
        copy->SetListener(nullptr);
        history_->Record(std::move(facts), std::move(copy));
    }
    RefreshTrend();
}

// The dialog is created once with the window as its parent and reused. Each open updates its
// compare state and shown root, then brings it to the front.
void WindowHistory::OpenDialog() {
    if (!dialog_) {
        dialog_ = new HistoryDialog(*history_, parts_.window);
        connect(dialog_, &HistoryDialog::CompareRequested, this, [this](int row) {
            const auto& runs = history_->Runs();
            // The row is checked against the controller's current runs, which may differ from the
            // ones the dialog listed when the request was made.
            if (row < 0 || static_cast<std::size_t>(row) >= runs.size() || !CanCompare()) return;
            const DirectoryTree& tree = parts_.model->Tree();
            history_->CompareWith(runs[static_cast<std::size_t>(row)], tree.Unit(),
                                  tree.ShownMeasure());
        });
    }
    dialog_->SetCanCompare(CanCompare());
    dialog_->ShowRoot(parts_.root());
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

// Nothing is read while the tab is hidden; switching to the tab brings the read. With no current
// item, the root's trend is read. The result arrives later through TrendRead, not here.
void WindowHistory::RefreshTrend() {
    if (parts_.pane->currentWidget() != trendTab_) return;
    const DirectoryTree& tree = parts_.model->Tree();
    if (tree.Empty()) {
        chart_->SetPoints({});
        return;
    }
    NodeId node = parts_.model->NodeOf(parts_.tree->currentIndex());
    if (node == kNoNode) node = tree.Root();
    history_->ReadTrend(tree.Tag(node));
}

// The chart takes whatever points came even when there is an error; only the label switches to the
// error text. For example, with 3 points the label reads "<path> at 3 remembered runs. …".
void WindowHistory::ShowTrend() {
    const auto& points = history_->Trend();
    chart_->SetPoints(points);
    const QString path = BytesText(IsolatedName(history_->TrendPath()));
    if (!history_->TrendError().isEmpty()) {
        trendLabel_->setText(history_->TrendError());
    } else if (points.empty()) {
        trendLabel_->setText(QStringLiteral("No remembered run holds ") + path +
                             QStringLiteral(": \"Remember this run\" in Setup and Start keeps "
                                            "the next one."));
    } else {
        trendLabel_->setText(path + QStringLiteral(" at %1 remembered runs. Click a point to "
                                                   "compare with its run.")
                                        .arg(points.size()));
    }
}

// The index refers to the chart's current points and is checked again here. The comparison uses
// the window tree's current unit and shown measure.
void WindowHistory::CompareWithPoint(int index) {
    const auto& points = chart_->Points();
    if (index < 0 || static_cast<std::size_t>(index) >= points.size() || !CanCompare()) return;
    const DirectoryTree& tree = parts_.model->Tree();
    history_->CompareWith(points[static_cast<std::size_t>(index)].run, tree.Unit(),
                          tree.ShownMeasure());
}

}  // namespace tolvane::ui
