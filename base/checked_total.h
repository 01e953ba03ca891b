// Totals of sizes are exact 64-bit numbers: a sum that would pass 2^64 - 1
// is an error naming the directory it happened in, never a wrapped total that
// looks like a small directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/run_error.h"

namespace tolvane {

// Adds `add` to `total`; throws RunError (kTotalTooLarge, naming
// `directory`) and leaves `total` as it was when the sum does not fit.
inline void AddToTotal(std::uint64_t& total, std::uint64_t add, std::string_view directory) {
    std::uint64_t sum = 0;
    if (__builtin_add_overflow(total, add, &sum)) {
        throw RunError::Ours(error_numbers::kTotalTooLarge, std::string(directory));
    }
    total = sum;
}

}  // namespace tolvane
