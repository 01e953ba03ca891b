#include "ui/views/duplicate_search_work.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <cstring>
#include <functional>
#include <thread>

namespace tolvane::ui {
namespace {

// The length below each directory, names of one file counted once: what
// the Duplicated column's share is of.
std::vector<std::uint64_t> LengthBelow(const FileStore& store) {
    std::vector<std::uint64_t> below(store.DirectoryCount(), 0);
    // Directories are numbered depth first, so a child comes after its
    // parent: adding from the last up rolls every total up in one pass.
    for (std::size_t d = store.DirectoryCount(); d-- > 0;) {
        const auto dir = static_cast<DirIndex>(d);
        const FileIndex first = store.FirstFile(dir);
        for (FileIndex f = first; f < first + store.FilesIn(dir); ++f)
            below[d] += store.FileCounted(f, Measure::kLength);
        if (d != 0) below[store.Parent(dir)] += below[d];
    }
    return below;
}

// Posts to the window's thread; `deliver` runs only while `self` lives.
template <typename Deliver>
void Post(const QPointer<DuplicateSearchWork>& self, Deliver deliver) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;
    QMetaObject::invokeMethod(
        app,
        [self, deliver = std::move(deliver)]() mutable {
            if (self) deliver(*self);
        },
        Qt::QueuedConnection);
}

}  // namespace

namespace {

class WorkHost final : public DuplicateHost {
  public:
    WorkHost(std::shared_ptr<std::atomic<bool>> cancel,
             std::function<void(const DuplicateProgress&)> progress,
             std::function<void(FileIndex)> reading)
        : cancel_(std::move(cancel)),
          progress_(std::move(progress)),
          reading_(std::move(reading)) {}
    void ShowProgress(const DuplicateProgress& p) override { progress_(p); }
    bool CancelRequested() override { return cancel_->load(std::memory_order_relaxed); }
    void ReadingFile(FileIndex file) override {
        if (reading_) reading_(file);
    }
    // Called one at a time, under the search's lock.
    void FileUnreadable(std::string_view path, int error) override {
        if (unreadable.size() < kUnreadableNamed)
            unreadable.push_back(std::string(path) + ": " + std::strerror(error));
    }

    std::vector<std::string> unreadable;

  private:
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::function<void(const DuplicateProgress&)> progress_;
    std::function<void(FileIndex)> reading_;
};

}  // namespace

DuplicateSearchWork::DuplicateSearchWork(QObject* parent) : QObject(parent) {
    qRegisterMetaType<tolvane::DuplicateProgress>();
}

DuplicateSearchWork::~DuplicateSearchWork() {
    if (cancel_) *cancel_ = true;
}

void DuplicateSearchWork::Start(std::shared_ptr<const FileStore> store,
                                const DuplicateSettings& settings, Prepare prepare) {
    if (running_) Cancel();
    if (!store) return;
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    const std::uint64_t generation = ++generation_;
    running_ = true;
    ++threads_;
    QPointer<DuplicateSearchWork> self(this);
    std::thread([self, cancel = cancel_, store = std::move(store), settings, generation,
                 hooks = hooks_, prepare = std::move(prepare)] {
        Search(self, cancel, store, settings, generation, hooks, prepare);
        // Told last, so that at 0 nothing of this thread's is still on its way.
        Post(self, [](DuplicateSearchWork& work) { --work.threads_; });
        if (hooks.ended) hooks.ended();
    }).detach();
}

void DuplicateSearchWork::Search(const QPointer<DuplicateSearchWork>& self,
                                 const std::shared_ptr<std::atomic<bool>>& cancel,
                                 const std::shared_ptr<const FileStore>& store,
                                 const DuplicateSettings& settings, std::uint64_t generation,
                                 const Hooks& hooks, const Prepare& prepare) {
    auto current = [generation](DuplicateSearchWork& work) {
        return work.running_ && work.generation_ == generation;
    };
    WorkHost host(
        cancel,
        [self, current](const DuplicateProgress& p) {
            Post(self, [current, p](DuplicateSearchWork& work) {
                if (current(work)) emit work.Progress(p);
            });
        },
        hooks.reading);
    auto answer = std::make_shared<DuplicateAnswer>();
    answer->store = store;
    answer->result = FindDuplicates(*store, settings, host);
    if (answer->result.cancelled || cancel->load()) return;
    answer->lengthBelow = LengthBelow(*store);
    answer->unreadableNames = std::move(host.unreadable);
    if (prepare) prepare(*answer);
    Post(self,
         [current, generation, done = std::shared_ptr<const DuplicateAnswer>(std::move(answer))](
             DuplicateSearchWork& work) {
             if (!current(work)) return;
             work.Delivered(generation);
             emit work.Finished(done);
         });
}

void DuplicateSearchWork::Cancel() {
    if (!running_) return;
    *cancel_ = true;
    running_ = false;
    emit Cancelled();
}

void DuplicateSearchWork::Delivered(std::uint64_t generation) {
    if (generation == generation_) running_ = false;
}

}  // namespace tolvane::ui
