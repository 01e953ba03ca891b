#include "scan/reader_policy.h"

#include <sys/resource.h>

#include <algorithm>

namespace tolvane {

ReaderPlan PlanReaders(unsigned requested, StorageKind storage, unsigned cores) {
    if (requested > 0) return {requested, requested};
    if (storage == StorageKind::kRotational) return {1, 1};
    cores = std::max(cores, 1u);
    // One more reader than cores: the walk's own thread sleeps while the
    // listing it needs is read (so that a reader stuck in the kernel cannot
    // hold up a cancel), and leaves its core to the readers; one per core
    // walked /usr 11 % slower than the walk reading beside them had.
    // Measured on a cold tree: 32 readers on 2 cores read 5.6 times as fast
    // as 2; sleeping readers cost a stack each and no CPU.
    return {cores + 1, std::clamp(16 * cores, 32u, 128u)};
}

ReaderGovernor::ReaderGovernor(unsigned initial, unsigned max)
    : initial_(std::max(initial, 1u)), max_(std::max(max, initial_)), active_(initial_) {}

void ReaderGovernor::Sample(bool slept) {
    ++samples_;
    if (slept) {
        ++slept_;
        quiet_ = false;
    }
    if (samples_ < kWindow) return;
    if (2 * slept_ >= kWindow) {
        active_ = std::min(2 * active_, max_);
    } else if (8 * slept_ <= kWindow) {
        active_ = std::max(active_ / 2, initial_);
    }
    quiet_ = slept_ == 0 && active_ == initial_;
    samples_ = 0;
    slept_ = 0;
}

std::uint64_t VoluntarySwitches() {
    struct rusage usage {};
    if (getrusage(RUSAGE_THREAD, &usage) != 0) return 0;
    return static_cast<std::uint64_t>(usage.ru_nvcsw);
}

}  // namespace tolvane
