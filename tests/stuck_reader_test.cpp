// A directory that never answers (a hard-mounted share gone away, a dying
// disk): its reader blocks in the kernel for good. Cancelling must still end
// the run, whichever way it is driven, and the source's end must not wait for
// that reader. Here the reader blocks in the source's open hook on a latch
// that only the test's end releases.
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>

#include "fixture_tree.h"
#include "quiet_host.h"
#include "run/walk_run.h"
#include "scan/read_ahead_source.h"

namespace tolvane {
namespace {

using testing::FixtureTree;

// A bound on failure only: a run that works ends long before.
constexpr auto kBound = std::chrono::seconds(60);

// Shared with the readers, which may outlive the test's frame.
struct Latch {
    std::mutex mutex;
    std::condition_variable cv;
    bool reached = false;
    bool open = false;

    void Block() {
        std::unique_lock lock(mutex);
        reached = true;
        cv.notify_all();
        cv.wait(lock, [&] { return open; });
    }
    bool WaitReached() {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, kBound, [&] { return reached; });
    }
    void Open() {
        std::lock_guard lock(mutex);
        open = true;
        cv.notify_all();
    }
    bool IsOpen() {
        std::lock_guard lock(mutex);
        return open;
    }
};

class CancelHost final : public testing::QuietHost {
  public:
    bool CancelRequested() override { return cancel.load(); }
    std::atomic<bool> cancel{false};
};

// The stuck directory is the root's first entry (or the root itself), so no
// directory ends before the walk stands before it: only a cancel seen while
// waiting can end the run.
void MakeTree(FixtureTree& t) {
    t.Dir("a-stuck");
    t.File("b/f", 10);
    t.File("c/d/f", 20);
    t.File("top", 5);
}

enum class Stuck { kFirstChild, kRoot };

WalkRun::SourceMaker StuckSource(const std::shared_ptr<Latch>& latch, Stuck stuck,
                                 unsigned readers) {
    return [latch, stuck, readers](unsigned) {
        ReadAheadLimits limits;
        if (stuck == Stuck::kRoot) {
            limits.beforeRootOpen = [latch](std::string_view) { latch->Block(); };
        } else {
            limits.beforeOpen = [latch](std::size_t, std::string_view name) {
                if (name == "a-stuck") latch->Block();
            };
        }
        return MakeReadAheadSource(readers, limits);
    };
}

enum class Drive { kRun, kSteps };

struct Case {
    const char* label;
    Drive drive;
    // False: the directory answers at last instead, and the run completes.
    bool cancel;
    Stuck stuck = Stuck::kFirstChild;
    unsigned readers = 2;
};

// The run, on a thread of its own so that a run that never ends fails the
// test instead of hanging it.
TEST(StuckReader, CancelEndsTheRunWhateverTheReaderDoes) {
    const Case cases[] = {
        {"Run (the command line), cancelled", Drive::kRun, true},
        {"Run (the command line), the directory answers", Drive::kRun, false},
        {"steps (the window), cancelled", Drive::kSteps, true},
        {"steps (the window), the directory answers", Drive::kSteps, false},
        // The root itself never answers: nothing is read on the run's thread.
        {"Run, the root stuck, cancelled", Drive::kRun, true, Stuck::kRoot},
        {"steps, the root stuck, cancelled", Drive::kSteps, true, Stuck::kRoot},
        {"steps, the root stuck, then answers", Drive::kSteps, false, Stuck::kRoot},
        // One reader: it reads, the run's thread only waits for it.
        {"Run, one reader, cancelled", Drive::kRun, true, Stuck::kFirstChild, 1},
        {"steps, one reader, cancelled", Drive::kSteps, true, Stuck::kFirstChild, 1},
        {"steps, one reader, the root stuck, cancelled", Drive::kSteps, true, Stuck::kRoot, 1},
        {"Run, one reader, the root stuck, then answers", Drive::kRun, false, Stuck::kRoot, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FixtureTree t;
        MakeTree(t);
        auto latch = std::make_shared<Latch>();
        CancelHost host;
        host.settings.rootDirectory = t.Root();
        host.settings.showSummary = false;
        const std::string csv = t.Path("sizes.csv");
        host.settings.writeDataFile = true;
        host.settings.dataFilePath = csv;
        auto run = std::make_shared<WalkRun>(host);
        run->SetSourceMaker(StuckSource(latch, c.stuck, c.readers));
        // Steps after the cancel (or the answer) until the run ended.
        int stepsAfter = 0;
        std::atomic<bool> told{false};
        auto ended = std::async(std::launch::async, [&, run] {
            if (c.drive == Drive::kRun) return run->Run();
            run->SetWaitForListings(false);
            if (!run->Start()) return run->Outcome();
            for (;;) {
                const bool more = run->Step(0.01, 1);
                if (told.load()) ++stepsAfter;
                if (!more) return run->Outcome();
                if (!run->Waiting()) continue;
                // As the window sleeps in its event loop until the reader
                // wakes it; a cancel asks for the next step itself (here,
                // a short sleep stands in for that).
                pollfd wake{run->WakeFd(), POLLIN, 0};
                const int woken = poll(&wake, 1, c.cancel ? 10 : 60000);
                if (!c.cancel) EXPECT_EQ(woken, 1) << "the answer did not wake the walk";
            }
        });
        ASSERT_TRUE(latch->WaitReached());
        if (c.cancel) {
            host.cancel = true;
        } else {
            latch->Open();
        }
        told = true;
        if (ended.wait_for(kBound) != std::future_status::ready) {
            ADD_FAILURE() << "the run did not end";
            latch->Open();
            ended.wait();
            continue;
        }
        const RunOutcome outcome = ended.get();
        if (c.cancel) {
            EXPECT_EQ(outcome, RunOutcome::kCancelled);
            // Ended while the reader was still stuck, not once it answered.
            EXPECT_FALSE(latch->IsOpen());
            // The data file was closed as a cancel closes it: nothing
            // finished, so nothing written.
            EXPECT_EQ(testing::ReadFile(csv), "");
            if (c.drive == Drive::kSteps) EXPECT_LE(stepsAfter, 2);
        } else {
            EXPECT_EQ(outcome, RunOutcome::kCompleted);
            EXPECT_EQ(host.tree.Size(), 5u);  // the root, a-stuck, b, c and c/d
        }
        run.reset();
        latch->Open();
    }
}

}  // namespace
}  // namespace tolvane
