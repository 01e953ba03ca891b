// Find Duplicates off the window's thread: one search at a time on a thread
// of its own (a BackgroundWork line), its progress and its answer delivered on
// the window's thread.
// The thread owns what it reads (the run's file store, shared read-only) and
// is never waited for: Cancel, a new search or this object's end only raise
// the search's flag, and whatever the thread delivers after that is dropped.
// So a search reading a file on a dead mount cannot hold the window or its
// end; the thread ends on its own once its read returns.
#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "duplicates/duplicate_search.h"
#include "ui/base/background_work.h"

namespace tolvane::ui {

// What a finished search hands the views: the groups and, per directory of
// the store, the bytes that are copies and the length of everything below.
struct DuplicateAnswer {
    std::shared_ptr<const FileStore> store;
    DuplicateResult result;
    std::vector<std::uint64_t> lengthBelow;  // per DirIndex, names counted once
    // The first files that could not be read, each "path: reason" (at most
    // kUnreadableNamed; result.unreadable counts them all).
    std::vector<std::string> unreadableNames;
    // What the caller's `prepare` made of it on the search's thread (the
    // Duplicates tab: its rows, whose texts cost a path each).
    std::shared_ptr<const void> prepared;
};

inline constexpr std::size_t kUnreadableNamed = 20;

class DuplicateSearchWork final : public QObject {
    Q_OBJECT
  public:
    explicit DuplicateSearchWork(QObject* parent = nullptr);
    ~DuplicateSearchWork() override;

    // Starts searching `store`, cancelling a search under way. `prepare`,
    // when given, runs on the search's thread once the answer is found and
    // may fill its `prepared`.
    using Prepare = std::function<void(DuplicateAnswer&)>;
    void Start(std::shared_ptr<const FileStore> store, const DuplicateSettings& settings,
               Prepare prepare = {});
    // Stops the search under way; Cancelled follows at once.
    void Cancel();
    bool Running() const { return running_; }
    // Search threads that have not yet told this object they ended,
    // cancelled ones included; at 0 nothing of theirs can still arrive.
    int Threads() const { return work_.Threads(); }

    // For tests: `reading` runs on a search's threads before each file's
    // content is read (a test may hold it there), `ended` as the search
    // thread's last act, whether or not this object still exists.
    struct Hooks {
        std::function<void(FileIndex)> reading;
        std::function<void()> ended;
    };
    void SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }

  signals:
    void Progress(const tolvane::DuplicateProgress& progress);
    void Finished(std::shared_ptr<const tolvane::ui::DuplicateAnswer> answer);
    void Cancelled();

  private:
    // The search itself, on its thread; nothing when it was stopped.
    static std::shared_ptr<const DuplicateAnswer> Search(
        DuplicateSearchWork* receiver, const BackgroundWork::Job& job,
        const std::shared_ptr<const FileStore>& store, const DuplicateSettings& settings,
        const Hooks& hooks, const Prepare& prepare);

    BackgroundWork work_;
    bool running_ = false;
    Hooks hooks_;
};

}  // namespace tolvane::ui

Q_DECLARE_METATYPE(tolvane::DuplicateProgress)
