// Asking the kernel for large pages under a big array that is about to be
// filled: one fault for every 2 MiB instead of one for every 4 KiB, which on
// a virtual machine was a fifth of the time a directory of 200,000 entries
// took to list. Advice only: where it is not taken, nothing changes.
#pragma once

#include <cstddef>

namespace tolvane {

// Arrays smaller than this are left alone: a large page would mostly stay
// empty, and the faults saved are few.
inline constexpr std::size_t kLargePagesFrom = std::size_t{4} << 20;

void AdviseLargePages(const void* start, std::size_t bytes) noexcept;

}  // namespace tolvane
