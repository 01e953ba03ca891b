// The history of runs in the main window: "Remember this run" acted on when
// a walk completes, File → History and its dialog, and the Trend tab (the
// current directory's total over the remembered runs; a point clicked
// compares with its run). The window hands over what it owns through Parts
// and tells this when runs start and end.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <string>

#include "history/history_database.h"
#include "run/walk_run.h"

class QAction;
class QLabel;
class QMenu;
class QTabWidget;
class QTreeView;
class QWidget;

namespace tolvane {
class DirectoryTree;
}

namespace tolvane::ui {

class CompareController;
class DirectoryTreeModel;
class HistoryController;
class HistoryDialog;
class TrendChart;

class WindowHistory final : public QObject {
    Q_OBJECT
  public:
    struct Parts {
        QWidget* window = nullptr;
        QMenu* file = nullptr;
        QTabWidget* pane = nullptr;
        QTreeView* tree = nullptr;
        DirectoryTreeModel* model = nullptr;
        CompareController* compare = nullptr;
        // The directory the window shows (its last run's root), as bytes.
        std::function<std::string()> root;
    };
    explicit WindowHistory(Parts parts, QObject* parent);

    HistoryController& Controller() const { return *history_; }
    // Whether "Remember this run" starts on: once the database is there.
    bool RememberByDefault() const;

    // A walk starts: its start time is the run's.
    void RunStarting();
    // A walk completed; remembered when `remember`. `settings` are the run's.
    void RunCompleted(bool remember, const RunSettings& settings, const WalkRun& run);

    HistoryDialog* Dialog() const { return dialog_; }
    QWidget* TrendTab() const { return trendTab_; }
    TrendChart* Chart() const { return chart_; }
    QLabel* TrendLabel() const { return trendLabel_; }
    QAction* historyAction = nullptr;

  private:
    void OpenDialog();
    // The Trend tab shows the current directory, read when it is in sight.
    void RefreshTrend();
    void ShowTrend();
    void CompareWithPoint(int index);
    bool CanCompare() const;

    Parts parts_;
    HistoryController* history_ = nullptr;
    HistoryDialog* dialog_ = nullptr;
    QWidget* trendTab_ = nullptr;
    QLabel* trendLabel_ = nullptr;
    TrendChart* chart_ = nullptr;
    std::int64_t started_ = 0;
};

}  // namespace tolvane::ui
