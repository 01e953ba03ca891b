// Sorting a directory's names by their natural keys' first sixteen bytes
// (NaturalKeyPrefix), the names themselves compared only where those are
// equal: the browser's n on a directory of a million entries.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace tolvane::cli {

struct NameKeyed {
    std::uint64_t high, low;  // the key's first sixteen bytes
    std::uint32_t at;         // the name's number
};

// Orders `keyed` by (high, low), then by `less` on the names' numbers where
// both are equal. A radix sort over the bytes that differ (names of one
// directory share their beginnings, whose bytes cost no pass), stable.
void SortNameKeys(std::vector<NameKeyed>& keyed,
                  const std::function<bool(std::uint32_t, std::uint32_t)>& less);

}  // namespace tolvane::cli
