// The window's one way to work off the GUI thread: a line of jobs for one
// receiver (a tab, the map, the text pane, a dialog's list), each started on a
// detached thread of its own, the newest superseding the one before.
//
// - Superseded is cancelled. Starting a job, Cancel and the line's
//   destruction raise the stop of the job before; work that takes long asks
//   `stop.Requested()` between pieces and returns early. Whatever it returns
//   then, or posts, is dropped on the GUI thread, never shown.
// - Results come on the GUI thread, queued: `deliver(result)` runs there only
//   while its job is still the line's newest and the receiver (the context
//   object) exists. A job's posts (Post, for results handed in steps) arrive
//   in order, before its result.
// - Nothing waits for a job. A thread stuck in the kernel (a listing on a
//   dead mount) is left to finish on its own: the work owns everything it
//   uses (copies, shared pointers), so it may outlive the receiver, the line
//   and the window. Never Qt's global pool: the program waits for that one
//   at exit.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

namespace tolvane::ui {

// What a job looks at to learn it was superseded.
class WorkStop {
  public:
    bool Requested() const { return stop_->load(std::memory_order_relaxed); }

  private:
    friend class BackgroundWork;
    explicit WorkStop(std::shared_ptr<std::atomic<bool>> stop) : stop_(std::move(stop)) {}
    std::shared_ptr<std::atomic<bool>> stop_;
};

class BackgroundWork {
    // What outlives the line for its threads' last word: GUI thread only.
    struct Line {
        int threads = 0;
    };

  public:
    // Handed to work that shows results in steps (a search).
    class Job {
      public:
        const WorkStop& Stop() const { return stop_; }
        bool Stopped() const { return stop_.Requested(); }
        // Runs `f()` on the GUI thread while this job is still current and
        // its receiver exists.
        template <typename F>
        void Post(F f) const {
            Queue(context_, stop_, std::move(f));
        }

      private:
        friend class BackgroundWork;
        Job(QPointer<QObject> context, std::shared_ptr<Line> line, WorkStop stop)
            : context_(std::move(context)), line_(std::move(line)), stop_(std::move(stop)) {}
        QPointer<QObject> context_;  // looked at on the GUI thread only
        std::shared_ptr<Line> line_;
        WorkStop stop_;
    };

    BackgroundWork() : line_(std::make_shared<Line>()) {}
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;
    // Cancels the job under way and drops its result; never waits for it.
    ~BackgroundWork() { Cancel(); }

    // Runs `work(const WorkStop&)` on a thread of its own and
    // `deliver(result)` on the GUI thread (see above). `context` is the
    // receiver: its destruction drops the result too.
    template <typename Work, typename Deliver>
    void Start(QObject* context, Work work, Deliver deliver) {
        StartJob(
            context, [work = std::move(work)](const Job& job) mutable { return work(job.Stop()); },
            std::move(deliver));
    }
    // The same with the whole Job handed to the work, for its Post.
    template <typename Work, typename Deliver>
    void StartJob(QObject* context, Work work, Deliver deliver) {
        Cancel();
        current_ = std::make_shared<std::atomic<bool>>(false);
        Launch(context, line_, current_, std::move(work), std::move(deliver));
    }
    // A job nothing supersedes (one of many directories read at once): its
    // result is dropped only when `context` is gone.
    template <typename Work, typename Deliver>
    static void StartAlone(QObject* context, Work work, Deliver deliver) {
        Launch(
            context, std::make_shared<Line>(), std::make_shared<std::atomic<bool>>(false),
            [work = std::move(work)](const Job& job) mutable { return work(job.Stop()); },
            std::move(deliver));
    }

    // The job under way is superseded by nothing: its result is dropped.
    void Cancel() {
        if (current_) current_->store(true, std::memory_order_relaxed);
        current_.reset();
    }
    // Threads of this line whose last word has not come yet, superseded
    // ones included: at 0 nothing more can arrive.
    int Threads() const { return line_->threads; }

  private:
    template <typename Work, typename Deliver>
    static void Launch(QObject* context, std::shared_ptr<Line> line,
                       std::shared_ptr<std::atomic<bool>> stop, Work work, Deliver deliver) {
        ++line->threads;
        Job job(QPointer<QObject>(context), std::move(line), WorkStop(std::move(stop)));
        auto run = [job, work = std::move(work), deliver = std::move(deliver)]() mutable {
            auto result = work(job);
            Queue(job.context_, job.stop_,
                  [deliver = std::move(deliver), result = std::move(result)]() mutable {
                      deliver(std::move(result));
                  });
            // Queued after every post of this job, so it arrives last.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [line = job.line_] { --line->threads; },
                Qt::QueuedConnection);
        };
        // Shared, so that the work is still here when no thread can be had.
        auto body = std::make_shared<decltype(run)>(std::move(run));
        try {
            std::thread([body] { (*body)(); }).detach();
        } catch (const std::system_error&) {
            (*body)();  // no thread to be had: the work here rather than never
        }
    }

    template <typename F>
    static void Queue(QPointer<QObject> context, const WorkStop& stop, F f) {
        if (stop.Requested()) return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [context, stop, f = std::move(f)]() mutable {
                if (context && !stop.Requested()) f();
            },
            Qt::QueuedConnection);
    }

    std::shared_ptr<Line> line_;
    std::shared_ptr<std::atomic<bool>> current_;
};

}  // namespace tolvane::ui
