// The window's history of runs: a completed walk remembered, the runs of a
// root listed, a remembered run read back as the earlier side of the
// comparison, and a directory's totals over the runs. Every use of the
// database happens on a detached thread with a connection of its own
// (SQLite in WAL mode lets a reader go on beside a record); the window never
// waits on the file. An answer to an older question than the latest of its
// kind is dropped. A fault of a record is shown as a message; those of the
// reads are kept for the view that asked (ListError, TrendError).
#pragma once

#include <QObject>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "history/history_database.h"
#include "model/size_unit.h"
#include "ui/base/background_work.h"
#include "ui/history/history_settings.h"

class QWidget;

namespace tolvane {
class DirectoryTree;
}

namespace tolvane::ui {

class CompareController;

class HistoryController final : public QObject {
    Q_OBJECT
  public:
    HistoryController(QWidget* window, CompareController* compare);
    // Waits for records still going (up to a minute): the program's end
    // must not cut the run it was asked to remember.
    ~HistoryController() override;

    const HistorySettings& Settings() const { return settings_; }
    // `save`: kept for the next start of the program too.
    void SetSettings(HistorySettings settings, bool save);
    // Whether the database file is there: "Remember this run" is on by
    // default once it is.
    bool DatabaseExists() const;

    // Remembers a completed walk, then forgets what the retention says;
    // `tree` is the record's own copy. Recorded follows.
    void Record(RunFacts facts, std::shared_ptr<const DirectoryTree> tree);
    bool Recording() const { return recording_ > 0; }

    // The remembered runs of `root`, newest first; RunsListed follows.
    void ListRuns(const std::string& root);
    bool Listing() const { return listing_; }
    const std::vector<RememberedRun>& Runs() const { return runs_; }
    const QString& ListError() const { return listError_; }

    // `path`'s total at every remembered run of its root, oldest first;
    // TrendRead follows (once, for the last path, when asked again before
    // the answer).
    void ReadTrend(const std::string& path);
    bool ReadingTrend() const { return readingTrend_; }
    const std::string& TrendPath() const { return trendPath_; }
    const std::vector<HistoryDatabase::TrendPoint>& Trend() const { return trend_; }
    const QString& TrendError() const { return trendError_; }

    // Compares the tree (in `unit`, counting `measure`) with the remembered
    // run, as Compare with Data File does with a file; a run that counted
    // the other measure is compared after a warning, as on the command line.
    void CompareWith(const RememberedRun& run, SizeUnit unit, Measure measure);

    // "the run of 2026-12-01T03:00:12", as comparisons and messages name it.
    static QString RunName(const RememberedRun& run);

  signals:
    void Recorded(bool ok);
    void RunsListed();
    void TrendRead();

  private:
    QWidget* window_;
    CompareController* compare_;
    HistorySettings settings_;
    int recording_ = 0;
    // The records' threads count themselves here until their work is done.
    struct InFlight {
        std::mutex mutex;
        std::condition_variable done;
        int count = 0;
    };
    std::shared_ptr<InFlight> inFlight_ = std::make_shared<InFlight>();
    // A newer listing supersedes the one under way: only the last is shown.
    BackgroundWork listWork_;
    bool listing_ = false;
    std::vector<RememberedRun> runs_;
    QString listError_;
    void StartTrendRead();
    bool readingTrend_ = false;
    bool trendPending_ = false;  // another path asked for while one is read
    std::string trendPath_;
    std::vector<HistoryDatabase::TrendPoint> trend_;
    QString trendError_;
};

}  // namespace tolvane::ui
