// The window's background work (ui/base/background_work.h): a newer job
// cancels the one under way and its result never shows; a receiver that goes
// drops what comes after; and nothing on the GUI thread waits for a job stuck
// for good (a listing on a dead mount).
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "ui/base/background_work.h"

using tolvane::ui::BackgroundWork;
using tolvane::ui::WorkStop;

namespace {

// Shared with the jobs' threads, which may outlive the test's frame.
struct Latch {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    std::atomic<bool> reached{false};

    void Block() {
        std::unique_lock lock(mutex);
        reached = true;
        cv.wait(lock, [&] { return open; });
    }
    void Open() {
        std::lock_guard lock(mutex);
        open = true;
        cv.notify_all();
    }
};

class Receiver final : public QObject {
  public:
    BackgroundWork work;
    QStringList delivered;
};

}  // namespace

class BackgroundWorkTests final : public QObject {
    Q_OBJECT
  private slots:
    void supersededWorkIsCancelledAndDropped_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("a newer job") << "newer";
        QTest::newRow("Cancel") << "cancel";
    }

    // The first job runs until it is told to stop, as a long scan checks its
    // flag between pieces; it still returns a result, which must not show.
    void supersededWorkIsCancelledAndDropped() {
        QFETCH(QString, how);
        Receiver r;
        auto sawStop = std::make_shared<std::atomic<bool>>(false);
        auto started = std::make_shared<std::atomic<bool>>(false);
        r.work.Start(
            &r,
            [sawStop, started](const WorkStop& stop) {
                *started = true;
                // A bound on failure only: a stop that never comes fails below.
                for (int i = 0; i < 600000 && !stop.Requested(); ++i) QThread::usleep(100);
                *sawStop = stop.Requested();
                return QStringLiteral("first");
            },
            [&r](QString s) { r.delivered << s; });
        QTRY_VERIFY(started->load());
        if (how == QLatin1String("newer")) {
            r.work.Start(
                &r, [](const WorkStop&) { return QStringLiteral("second"); },
                [&r](QString s) { r.delivered << s; });
        } else {
            r.work.Cancel();
        }
        // Every thread of the line has had its last word.
        QTRY_COMPARE_WITH_TIMEOUT(r.work.Threads(), 0, 60000);
        QVERIFY(sawStop->load());
        QCOMPARE(r.delivered,
                 how == QLatin1String("newer") ? QStringList{"second"} : QStringList{});
    }

    // Steps posted by a job arrive in order and before its result; once it
    // is superseded, none of its later steps shows.
    void postsArriveInOrderWhileCurrent() {
        Receiver r;
        r.work.StartJob(
            &r,
            [&r](const BackgroundWork::Job& job) {
                for (int i = 0; i < 3; ++i)
                    job.Post([&r, i] { r.delivered << QString::number(i); });
                return QStringLiteral("end");
            },
            [&r](QString s) { r.delivered << s; });
        QTRY_COMPARE_WITH_TIMEOUT(r.work.Threads(), 0, 60000);
        QCOMPARE(r.delivered, (QStringList{"0", "1", "2", "end"}));
    }

    // The receiver is closed while its job is stuck in the kernel for good:
    // nothing waits for the job (the latch opens only after the receiver is
    // gone, so a wait would hang here), and what the job delivers once it
    // answers at last is dropped.
    void closingWithAJobStuckDoesNotBlock() {
        auto latch = std::make_shared<Latch>();
        auto witness = std::make_shared<int>(0);
        bool delivered = false;
        {
            auto r = std::make_unique<Receiver>();
            r->work.Start(
                r.get(),
                [latch](const WorkStop&) {
                    latch->Block();  // ignores the stop, as a read in the kernel does
                    return 1;
                },
                [witness, &delivered](int) { delivered = true; });
            QTRY_VERIFY(latch->reached.load());
            r.reset();
        }
        latch->Open();
        // The job's closures are gone once its delivery was dropped.
        QTRY_COMPARE_WITH_TIMEOUT(witness.use_count(), 1L, 60000);
        QVERIFY(!delivered);
    }
};

QTEST_GUILESS_MAIN(BackgroundWorkTests)
#include "background_work_tests.moc"
