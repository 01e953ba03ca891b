/*
 * Sorts the records by a radix sort on the sixteen key bytes, most significant first, and hands
 * small ranges to std::sort with the caller's tie-breaker. SortNameKeys builds a NameKeySorter
 * that holds the vector and comparator by reference for the length of the call; Run sizes a
 * scratch buffer, then Sort partitions recursively through it.
 */
#include "cli/name_key_sort.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/large_pages.h"

namespace tolvane::cli {
namespace {

// Below this many, a comparison sort is cheaper than counting 256 buckets.
constexpr std::size_t kSmallRange = 64;

// Byte 0 is the top byte of high and byte 15 the bottom of low: at 9 reads low shifted right by
// 48.
unsigned Byte(const NameKeyed& k, unsigned at) {
    const std::uint64_t half = at < 8 ? k.high : k.low;
    return static_cast<unsigned>(half >> (56 - 8 * (at % 8))) & 0xffu;
}

class NameKeySorter {
  public:
    NameKeySorter(std::vector<NameKeyed>& keyed,
                  const std::function<bool(std::uint32_t, std::uint32_t)>& less)
        : keyed_(keyed), less_(less) {}

    void Run() {
        // Ranges of 64 or fewer never scatter, so only a larger vector needs the spare buffer;
        // advising before resize keeps the same storage, as a resize within the reserved capacity
        // does not move it.
        if (keyed_.size() > kSmallRange) {
            spare_.reserve(keyed_.size());
            AdviseLargePages(spare_.data(), keyed_.size() * sizeof(NameKeyed));
            spare_.resize(keyed_.size());
        }
        Sort(0, keyed_.size(), 0);
    }

  private:
    bool Less(const NameKeyed& a, const NameKeyed& b) const {
        if (a.high != b.high) return a.high < b.high;
        if (a.low != b.low) return a.low < b.low;
        return less_(a.at, b.at);
    }

    // Most significant byte first: a byte every key of the range shares
    // moves nothing, so names with a long common beginning cost a count
    // per shared byte, not a pass.
    void Sort(std::size_t first, std::size_t last, unsigned byte) {
        NameKeyed* const keys = keyed_.data();
        // At byte 16 the keys of a range are equal in high and low, so std::sort orders them by
        // less_ alone.
        while (last - first > kSmallRange && byte < 16) {
            std::array<std::size_t, 256> count{};
            for (std::size_t i = first; i < last; ++i) ++count[Byte(keys[i], byte)];
            // Every key in the range has this byte alike, so the next byte is counted without a
            // scatter.
            if (count[Byte(keys[first], byte)] == last - first) {
                ++byte;
                continue;
            }
            std::array<std::size_t, 256> start{};
            std::size_t at = first;
            for (unsigned b = 0; b < 256; ++b) {
                start[b] = at;
                at += count[b];
            }
            std::array<std::size_t, 256> next = start;
            for (std::size_t i = first; i < last; ++i)
                spare_[next[Byte(keys[i], byte)]++] = keys[i];
            std::memcpy(keys + first, spare_.data() + first, (last - first) * sizeof(NameKeyed));
            for (unsigned b = 0; b < 256; ++b) {
                if (count[b] > 1) Sort(start[b], start[b] + count[b], byte + 1);
            }
            return;
        }
        std::sort(keys + first, keys + last,
                  [this](const NameKeyed& a, const NameKeyed& b) { return Less(a, b); });
    }

    std::vector<NameKeyed>& keyed_;
    const std::function<bool(std::uint32_t, std::uint32_t)>& less_;
    std::vector<NameKeyed> spare_;
};

}  // namespace

void SortNameKeys(std::vector<NameKeyed>& keyed,
                  const std::function<bool(std::uint32_t, std::uint32_t)>& less) {
    NameKeySorter(keyed, less).Run();
}

}  // namespace tolvane::cli
