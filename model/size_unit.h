// The unit a run's totals are shown in.
#pragma once

#include <cstdint>
#include <string_view>

namespace tolvane {

enum class UnitChoice { kMB = 0, kKB = 1, kBytes = 2 };

// What a total counts: the length of files (the size `ls -l` shows, the
// default) or the space they take on disk (allocated blocks, as du counts).
enum class Measure { kLength, kAllocated };

struct SizeUnit {
    std::uint64_t divisor = 1;
    std::string_view suffix;
};

// The unit as a report names it: "MB", "KB" or "bytes".
inline std::string_view UnitName(SizeUnit unit) {
    return unit.suffix.empty() ? std::string_view("bytes") : unit.suffix;
}

// The choice a unit was made from, by its divisor.
inline UnitChoice UnitChoiceOf(SizeUnit unit) {
    return unit.divisor == 1048576 ? UnitChoice::kMB
           : unit.divisor == 1024  ? UnitChoice::kKB
                                   : UnitChoice::kBytes;
}

inline SizeUnit ChooseSizeUnit(UnitChoice choice) {
    if (choice == UnitChoice::kMB) return {1048576, "MB"};
    if (choice == UnitChoice::kKB) return {1024, "KB"};
    return {1, ""};
}

}  // namespace tolvane
