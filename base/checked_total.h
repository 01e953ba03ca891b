// Totals of sizes are exact 64-bit numbers: a sum that would pass 2^64 - 1
// is an error naming the directory it happened in, never a wrapped total that
// looks like a small directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/run_error.h"

namespace tolvane {

// Which of a directory's two totals: its files' length, or the space they
// take on disk. Both are kept whatever a run counts, so the message says which
// passed the limit (a scan from elsewhere may hold a wild space alone).
enum class TotalKind { kLength, kSpace };

// Adds `add` to `total`; throws RunError (kTotalTooLarge, naming
// `directory`) and leaves `total` as it was when the sum does not fit.
inline void AddToTotal(std::uint64_t& total, std::uint64_t add, std::string_view directory,
                       TotalKind kind = TotalKind::kLength) {
    std::uint64_t sum = 0;
    if (__builtin_add_overflow(total, add, &sum)) {
        if (kind == TotalKind::kLength)
            throw RunError::Ours(error_numbers::kTotalTooLarge, std::string(directory));
        throw RunError(error_numbers::kTotalTooLarge,
                       "The total space on disk passes 18,446,744,073,709,551,615 bytes: " +
                           std::string(directory));
    }
    total = sum;
}

}  // namespace tolvane
