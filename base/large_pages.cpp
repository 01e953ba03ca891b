/*
 * Advises the kernel to back an array with huge pages, on Linux only and only from kLargePagesFrom
 * up; the span is shrunk to the whole 4 KiB pages inside it.
 */
#include "base/large_pages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tolvane {

void AdviseLargePages(const void* start, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes < kLargePagesFrom) return;
    constexpr std::uintptr_t kPage = 4096;
    // The start rounds up and the end rounds down, so madvise never touches a page the array only
    // shares: start 0x1001 with 0x400000 bytes gives 0x2000 to 0x401000.
    const auto from = (reinterpret_cast<std::uintptr_t>(start) + kPage - 1) & ~(kPage - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(start) + bytes) & ~(kPage - 1);
    if (to > from) (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)start;
    (void)bytes;
#endif
}

}  // namespace tolvane
