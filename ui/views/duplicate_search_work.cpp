#include "ui/views/duplicate_search_work.h"

#include <cstring>
#include <functional>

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

class WorkHost final : public DuplicateHost {
  public:
    WorkHost(WorkStop stop, std::function<void(const DuplicateProgress&)> progress,
             std::function<void(FileIndex)> reading)
        : stop_(std::move(stop)), progress_(std::move(progress)), reading_(std::move(reading)) {}
    void ShowProgress(const DuplicateProgress& p) override { progress_(p); }
    bool CancelRequested() override { return stop_.Requested(); }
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
    WorkStop stop_;
    std::function<void(const DuplicateProgress&)> progress_;
    std::function<void(FileIndex)> reading_;
};

}  // namespace

DuplicateSearchWork::DuplicateSearchWork(QObject* parent) : QObject(parent) {
    qRegisterMetaType<tolvane::DuplicateProgress>();
}

DuplicateSearchWork::~DuplicateSearchWork() = default;

void DuplicateSearchWork::Start(std::shared_ptr<const FileStore> store,
                                const DuplicateSettings& settings, Prepare prepare) {
    if (running_) Cancel();
    if (!store) return;
    running_ = true;
    work_.StartJob(
        this,
        [receiver = this, store = std::move(store), settings, hooks = hooks_,
         prepare = std::move(prepare)](const BackgroundWork::Job& job) {
            auto answer = Search(receiver, job, store, settings, hooks, prepare);
            if (hooks.ended) hooks.ended();
            return answer;
        },
        [this](std::shared_ptr<const DuplicateAnswer> answer) {
            if (!answer) return;
            running_ = false;
            emit Finished(std::move(answer));
        });
}

std::shared_ptr<const DuplicateAnswer> DuplicateSearchWork::Search(
    DuplicateSearchWork* receiver, const BackgroundWork::Job& job,
    const std::shared_ptr<const FileStore>& store, const DuplicateSettings& settings,
    const Hooks& hooks, const Prepare& prepare) {
    WorkHost host(
        job.Stop(),
        [receiver, &job](const DuplicateProgress& p) {
            // Runs only while this search is current and its receiver lives:
            // only then is `receiver` looked at, on the window's thread.
            job.Post([receiver, p] { emit receiver->Progress(p); });
        },
        hooks.reading);
    auto answer = std::make_shared<DuplicateAnswer>();
    answer->store = store;
    answer->result = FindDuplicates(*store, settings, host);
    if (answer->result.cancelled || job.Stopped()) return nullptr;
    answer->lengthBelow = LengthBelow(*store);
    answer->unreadableNames = std::move(host.unreadable);
    if (prepare) prepare(*answer);
    return answer;
}

void DuplicateSearchWork::Cancel() {
    if (!running_) return;
    work_.Cancel();
    running_ = false;
    emit Cancelled();
}

}  // namespace tolvane::ui
