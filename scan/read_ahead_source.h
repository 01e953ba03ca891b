// A Linux listing source that reads directories on worker threads ahead of a
// depth-first walk. Nearly all of a walk's time is spent in system calls, so
// keeping every core in the kernel is what makes a large walk fast. The walk
// itself stays on its own thread and sees exactly what the sequential source
// would give it, in the same order.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "scan/directory_search.h"

namespace tolvane {

struct ReadAheadLimits {
    // Listings read but not yet taken by the walk, whichever limit comes
    // first; keeps memory independent of the tree's size.
    std::size_t maxReadyListings = 4096;
    std::size_t maxReadyBytes = std::size_t{64} << 20;
    // A directory with at least twice this many entries has its sizes read
    // in chunks of this many, which all threads take.
    std::size_t statChunk = 1024;
    // Parent descriptors kept open so children open relative to them.
    int heldDescriptors = 256;
    // False: only help with the chunks of one directory, never read its
    // subdirectories ahead (a contents listing reads one directory).
    bool readAhead = true;
    // More reader threads, up to this many, while sampled reads keep
    // waiting on the device (see ReaderGovernor); 0: the count is fixed.
    unsigned maxThreads = 0;
    // Seam for tests: when set, every read is sampled and this says whether
    // it waited, in place of the thread's context switches.
    std::function<bool()> readWaited;
};

// `threads` worker threads besides the caller's; at least one.
std::unique_ptr<ListingSource> MakeReadAheadSource(unsigned threads,
                                                   const ReadAheadLimits& limits = {});

}  // namespace tolvane
