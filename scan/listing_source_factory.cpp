#include <algorithm>
#include <thread>

#include "scan/directory_search.h"
#ifndef _WIN32
#include "scan/read_ahead_source.h"
#endif

namespace tolvane {

std::unique_ptr<ListingSource> MakeListingSource(unsigned threads) {
#ifndef _WIN32
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    if (threads > 1) return MakeReadAheadSource(threads);
#else
    (void)threads;
#endif
    return MakeSystemListingSource();
}

}  // namespace tolvane
