/*
 * Runs each use of the history database through BackgroundWork and takes the answers back in done
 * callbacks, which update the controller's state and emit a signal. Record counts itself twice:
 * `recording_` on the controller's side, and `inFlight_->count`, which the work lambda shares and
 * the destructor waits on. Listings go through `listWork_`. Trend reads run one at a time; a path
 * asked for meanwhile is kept and read after. CompareWith gives the comparison controller a loader
 * that opens its own connection whenever it is called.
 */
#include "ui/history/history_controller.h"

#include <QWidget>
#include <chrono>
#include <ctime>

#include "history/run_times.h"
#include "model/directory_tree.h"
#include "ui/base/background_work.h"
#include "ui/base/bytes_text.h"
#include "ui/base/message_box.h"
#include "ui/compare/compare_controller.h"

namespace tolvane::ui {
namespace {

QString ErrorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

HistoryController::HistoryController(QWidget* window, CompareController* compare)
    : QObject(window), window_(window), compare_(compare), settings_(HistorySettings::Load()) {}

// `wait_for` releases the mutex while it blocks, so the records' threads can count themselves out.
// It gives up after a minute whether or not the count reached zero.
HistoryController::~HistoryController() {
    std::unique_lock lock(inFlight_->mutex);
    inFlight_->done.wait_for(lock, std::chrono::minutes(1),
                             [this] { return inFlight_->count == 0; });
}

void HistoryController::SetSettings(HistorySettings settings, bool save) {
    settings_ = std::move(settings);
    if (save) settings_.Save();
}

bool HistoryController::DatabaseExists() const {
    return HistoryDatabase::Exists(settings_.database);
}

QString HistoryController::RunName(const RememberedRun& run) {
    return QStringLiteral("the run of ") + BytesText(RunTimeText(run.facts.started));
}

void HistoryController::Record(RunFacts facts, std::shared_ptr<const DirectoryTree> tree) {
    // Both `recording_` changes happen on the controller's side, here and in the done callback;
    // `inFlight_->count` is the mutex-guarded count the destructor can wait on.
    ++recording_;
    {
        const std::lock_guard lock(inFlight_->mutex);
        // Counted before the work starts, so a destructor that runs before the thread begins still
        // waits for it.
        ++inFlight_->count;
    }
    struct Result {
        bool ok = false;
        QString error;
    };
    BackgroundWork::StartAlone(
        this,
        [path = settings_.database, retention = settings_, facts = std::move(facts),
         tree = std::move(tree), inFlight = inFlight_](const WorkStop&) mutable {
            Result r;
            // Counted out once the database is closed, whatever happened.
            struct Leave {
                std::shared_ptr<InFlight> inFlight;
                // A reference to the lambda's own `tree`, so the destructor can free the copy
                // before counting out and the waiting destructor never sees zero while the tree is
                // still held.
                std::shared_ptr<const DirectoryTree>& tree;
                ~Leave() {
                    tree.reset();
                    const std::lock_guard lock(inFlight->mutex);
                    --inFlight->count;
                    inFlight->done.notify_all();
                }
            } leave{inFlight, tree};
            try {
                HistoryDatabase db(path, true);
                db.Record(facts, *tree);
                // Forgetting follows the record, so a run is never lost to a
                // retention that would have kept it once written.
                if (const auto limit = retention.ForgetLimit(facts.ended)) db.ForgetBefore(*limit);
                r.ok = true;
            } catch (const std::bad_alloc&) {
                r.error = QStringLiteral("The run could not be remembered: out of memory.");
            } catch (const std::exception& e) {
                r.error = QStringLiteral("The run could not be remembered:\n") + ErrorText(e);
            }
            return r;
        },
        [this](Result r) {
            HistoryController& self = *this;
            // Pairs with the increment at the start of Record.
            --self.recording_;
            if (!r.ok) ShowMessageBox(self.window_, r.error);
            emit self.Recorded(r.ok);
        });
}

void HistoryController::ListRuns(const std::string& root) {
    listing_ = true;
    struct Result {
        std::vector<RememberedRun> runs;
        QString error;
    };
    listWork_.Start(
        this,
        [path = settings_.database, root](const WorkStop&) {
            Result r;
            // No file yet: no run, and nothing made by looking.
            if (!HistoryDatabase::Exists(path)) return r;
            try {
                const HistoryDatabase db(path, false);
                r.runs = db.Runs(std::string_view(root));
            } catch (const std::exception& e) {
                r.error = ErrorText(e);
            }
            return r;
        },
        [this](Result r) {
            HistoryController& self = *this;
            self.listing_ = false;
            self.runs_ = std::move(r.runs);
            // Replaced whole, so after a failed read `runs_` is empty and only `listError_` tells
            // why.
            self.listError_ = r.error;
            emit self.RunsListed();
        });
}

void HistoryController::ReadTrend(const std::string& path) {
    trendPath_ = path;
    // Holding an arrow key in the tree asks for one directory after
    // another: one read at a time, and the last directory asked for next.
    if (readingTrend_) {
        // For example, while path A is read, B and then C are asked for: `trendPath_` ends as C,
        // A's answer is dropped and C is read next; B is never read.
        trendPending_ = true;
        return;
    }
    StartTrendRead();
}

void HistoryController::StartTrendRead() {
    readingTrend_ = true;
    // Cleared here, so a request during this new read sets it again.
    trendPending_ = false;
    struct Result {
        std::vector<HistoryDatabase::TrendPoint> points;
        QString error;
    };
    BackgroundWork::StartAlone(
        this,
        [database = settings_.database, path = trendPath_](const WorkStop&) {
            Result r;
            if (!HistoryDatabase::Exists(database)) return r;
            try {
                const HistoryDatabase db(database, false);
                r.points = db.Trend(path);
            } catch (const std::exception& e) {
                r.error = ErrorText(e);
            }
            return r;
        },
        [this](Result r) {
            HistoryController& self = *this;
            // A stale answer is thrown away without TrendRead, and `readingTrend_` stays true for
            // the new read.
            if (self.trendPending_) {
                self.StartTrendRead();
                return;
            }
            self.readingTrend_ = false;
            self.trend_ = std::move(r.points);
            self.trendError_ = r.error;
            emit self.TrendRead();
        });
}

void HistoryController::CompareWith(const RememberedRun& run, SizeUnit unit, Measure measure) {
    // Different measures only warn; the comparison still goes on below.
    if (run.facts.measure != measure) {
        const auto what = [](Measure m) {
            return m == Measure::kAllocated ? QStringLiteral("the space on disk")
                                            : QStringLiteral("lengths");
        };
        ShowMessageBox(window_, RunName(run) + QStringLiteral(" counted %1, and this run counts "
                                                              "%2: each change mixes the two.")
                                                   .arg(what(run.facts.measure), what(measure)));
    }
    // The loader copies the path, id and unit, so it does not depend on the controller's later
    // settings; each call opens a connection of its own.
    compare_->LoadFrom(
        RunName(run),
        [path = settings_.database, id = run.id, unit] {
            const HistoryDatabase db(path, false);
            return db.ReadRun(id, unit);
        },
        [started = run.facts.started] { return std::optional<FileTime>(started); });
}

}  // namespace tolvane::ui
