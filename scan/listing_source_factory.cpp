#include <algorithm>
#include <thread>

#include "scan/directory_search.h"
#ifndef _WIN32
#include "scan/read_ahead_source.h"
#endif

namespace tolvane {

std::unique_ptr<ListingSource> MakeListingSource(unsigned threads, bool readAhead) {
#ifndef _WIN32
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    if (threads > 1) {
        ReadAheadLimits limits;
        limits.readAhead = readAhead;
        return MakeReadAheadSource(threads, limits);
    }
#else
    (void)threads;
    (void)readAhead;
#endif
    return MakeSystemListingSource();
}

}  // namespace tolvane
