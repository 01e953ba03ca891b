// How many threads read directories: the user's number, or one chosen from
// the storage under the walk and adjusted while the walk runs.
#pragma once

#include <cstdint>

#include "scan/storage_kind.h"

namespace tolvane {

struct ReaderPlan {
    // Readers at the start; 1 is the plain sequential reader.
    unsigned readers = 1;
    // Up to this many when the readers keep waiting on the device; equal to
    // `readers` for a fixed count.
    unsigned maxReaders = 1;
};

// `requested` (--threads) wins when not 0. Otherwise a spinning disk gets one
// reader, since parallel reads make it seek; anything else starts with one
// reader per core and may grow to many more, because a walk that waits on a
// device (or a server) is bound by how many reads are in flight, not by the
// cores.
ReaderPlan PlanReaders(unsigned requested, StorageKind storage, unsigned cores);

// Decides, from samples of directory reads, how many readers should be at
// work: doubles them while most sampled reads put their thread to sleep
// (waiting on the device), halves them back towards the start when few do
// (the rest of the tree is in the cache). Not thread-safe: callers hold a lock.
class ReaderGovernor {
  public:
    // Samples per decision.
    static constexpr unsigned kWindow = 16;

    ReaderGovernor(unsigned initial, unsigned max);

    // One sampled read; `slept` when the reader blocked in it.
    void Sample(bool slept);
    unsigned Active() const { return active_; }
    // At the starting count after a whole window in which no sampled read
    // slept, until one does: the tree is in the cache, and sampling costs
    // more than it can tell, so callers sample far less often.
    bool Quiet() const { return quiet_; }

  private:
    unsigned initial_;
    unsigned max_;
    unsigned active_;
    unsigned samples_ = 0;
    unsigned slept_ = 0;
    bool quiet_ = false;
};

// Voluntary context switches of the calling thread so far: a read that adds
// one waited (on the device, as directory reads go). Read with one system
// call; 0 where the platform does not count them.
std::uint64_t VoluntarySwitches();

}  // namespace tolvane
