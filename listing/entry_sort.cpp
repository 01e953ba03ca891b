#include "listing/entry_sort.h"

#include <utility>

namespace tolvane {
namespace {

// The midpoint of lo and hi, halves going to the even row.
std::int64_t Midpoint(std::int64_t lo, std::int64_t hi) {
    std::int64_t sum = lo + hi;
    std::int64_t half = sum / 2;
    if (sum % 2 != 0 && half % 2 != 0) ++half;
    return half;
}

}  // namespace

void SortEntries(std::vector<EntryRow>& table, std::int64_t lo, std::int64_t hi) {
    // The smaller part is sorted by recursion and the larger by looping, so
    // the depth stays logarithmic; the parts are disjoint, so the result is
    // the same as sorting the lower part first.
    while (lo < hi) {
        std::int64_t i = lo;
        std::int64_t j = hi;
        const EntryKey pivot = table[Midpoint(lo, hi)].key;
        do {
            while (table[i].key < pivot) ++i;
            while (pivot < table[j].key) --j;
            if (i <= j) {
                std::swap(table[i], table[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - lo < hi - i) {
            if (lo < j) SortEntries(table, lo, j);
            lo = i;
        } else {
            if (i < hi) SortEntries(table, i, hi);
            hi = j;
        }
    }
}

}  // namespace tolvane
