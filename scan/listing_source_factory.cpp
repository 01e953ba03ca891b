#include <algorithm>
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
    // to keep, and it would open every directory again from the root.
    if (plan.maxReaders <= 1 || posix::ReadersForDescriptorLimit(plan.maxReaders) == 0)
        return MakeSystemListingSource();
    ReadAheadLimits limits;
    limits.readAhead = readAhead;
    limits.maxThreads = plan.maxReaders;
    return MakeReadAheadSource(plan.readers, limits);
}

// The default source: how many reads pay to have in flight depends on the
// storage under the walk, which is known once the walk names its root.
class StorageAwareSource final : public ListingSource {
  public:
    explicit StorageAwareSource(bool readAhead) : readAhead_(readAhead) {}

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
        if (!inner_) {
            const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
            inner_ = MakeSourceFor(PlanReaders(0, StorageOfPath(path), cores), readAhead_);
            inner_->SetExclusions(Excluding());
            if (notice_) inner_->SetReadyNotice(notice_);
        }
        return inner_->Read(path, parent, name);
    }
    bool TakeBack(ListedDirectory&) noexcept override { return true; }

    bool readAhead_;
    std::function<void()> notice_;
    std::unique_ptr<ListingSource> inner_;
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
