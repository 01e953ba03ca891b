#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "scan/directory_search.h"
#ifndef _WIN32
#include "scan/posix_listing_source.h"
#include "scan/read_ahead_source.h"
#include "scan/reader_policy.h"
#include "scan/storage_kind.h"
#endif

namespace tolvane {

#ifndef _WIN32
namespace {

std::unique_ptr<ListingSource> MakeSourceFor(const ReaderPlan& plan, bool readAhead) {
    // Under a low open-file limit readers would leave the walk no descriptor
    // to keep, and it would open every directory again from the root. A walk
    // with one reader still has it read on a thread of its own (a walk that
    // must not wait never reads itself); reading one directory does not.
    if ((plan.maxReaders <= 1 && !readAhead) ||
        posix::ReadersForDescriptorLimit(std::max(plan.maxReaders, 1u)) == 0)
        return MakeSystemListingSource();
    ReadAheadLimits limits;
    limits.readAhead = readAhead;
    limits.maxThreads = plan.maxReaders;
    return MakeReadAheadSource(plan.readers, limits);
}

// What the storage under a root is, found on a thread of its own: finding it
// stats the root, which on a dead mount never returns. Shared with that
// thread, which may outlive the source.
struct StorageProbe {
    std::mutex mutex;
    bool done = false;
    StorageKind kind = StorageKind::kUnknown;
    std::function<void()> notice;  // cleared when the source goes
};

// The default source: how many reads pay to have in flight depends on the
// storage under the walk, which is known once the walk names its root.
class StorageAwareSource final : public ListingSource {
  public:
    explicit StorageAwareSource(bool readAhead) : readAhead_(readAhead) {}
    ~StorageAwareSource() override {
        if (!probe_) return;
        std::lock_guard lock(probe_->mutex);
        probe_->notice = nullptr;
    }

    bool RootReady(const std::string& path) override {
        if (inner_) return inner_->RootReady(path);
        if (!probe_) {
            auto probe = std::make_shared<StorageProbe>();
            probe->notice = notice_;
            try {
                std::thread([probe, path] {
                    const StorageKind kind = StorageOfPath(path);
                    std::lock_guard lock(probe->mutex);
                    probe->kind = kind;
                    probe->done = true;
                    if (probe->notice) probe->notice();
                }).detach();
            } catch (const std::system_error&) {
                MakeInner(StorageOfPath(path));  // no thread: find it here
                return inner_->RootReady(path);
            }
            probe_ = std::move(probe);
            return false;
        }
        StorageKind kind;
        {
            std::lock_guard lock(probe_->mutex);
            if (!probe_->done) return false;
            kind = probe_->kind;
        }
        MakeInner(kind);
        return inner_->RootReady(path);
    }

    void SetExclusions(const Exclusions* exclusions) override {
        ListingSource::SetExclusions(exclusions);
        if (inner_) inner_->SetExclusions(exclusions);
    }
    void SetReadyNotice(std::function<void()> notice) override {
        notice_ = std::move(notice);
        if (inner_) inner_->SetReadyNotice(notice_);
    }
    // The root is read before any subdirectory is asked about.
    bool Ready(const ListingLease& parent, std::string_view name) override {
        return !inner_ || inner_->Ready(parent, name);
    }

  private:
    // The inner source lends the directories and takes them back itself.
    ListingLease Open(const std::string& path, const ListingLease* parent,
                      std::string_view name) override {
        if (!inner_) MakeInner(StorageOfPath(path));
        return inner_->Read(path, parent, name);
    }
    bool TakeBack(ListedDirectory&) noexcept override { return true; }

    void MakeInner(StorageKind storage) {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        inner_ = MakeSourceFor(PlanReaders(0, storage, cores), readAhead_);
        inner_->SetExclusions(Excluding());
        if (notice_) inner_->SetReadyNotice(notice_);
    }

    bool readAhead_;
    std::function<void()> notice_;
    std::unique_ptr<ListingSource> inner_;
    std::shared_ptr<StorageProbe> probe_;
};

}  // namespace
#endif

std::unique_ptr<ListingSource> MakeListingSource(unsigned threads, bool readAhead) {
#ifndef _WIN32
    if (threads == 0) return std::make_unique<StorageAwareSource>(readAhead);
    return MakeSourceFor(PlanReaders(threads, StorageKind::kUnknown, threads), readAhead);
#else
    (void)threads;
    (void)readAhead;
    return MakeSystemListingSource();
#endif
}

}  // namespace tolvane
