// The directories of a root as its latest run left them, in one compact
// value: each directory's path id, state and children, children found by a
// hash of their names. A later record reads it in one piece instead of a row
// a directory, and walks it beside the new tree, so an unchanged directory
// costs a comparison and no row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

struct StateSnapshot {
    struct Entry {
        std::uint64_t nameHash = 0;
        std::int64_t id = 0;
        std::int64_t total = 0;
        std::int64_t files = 0;
        std::int64_t newest = 0;
        // Children at [first, first + count), ordered by nameHash.
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };
    // Entry 0 is the root; each directory's children follow those of the
    // directories before it (breadth first). Gone directories are not here.
    std::vector<Entry> entries;

    std::string Encode() const;
    // Nothing when `bytes` is not a snapshot this program wrote.
    static std::optional<StateSnapshot> Decode(std::string_view bytes);
};

// The hash siblings are told apart by. Two names of one directory with the
// same 64-bit hash are as unlikely as any collision of XXH3; the record
// still looks such a name up by its bytes before it adds a path.
std::uint64_t NameHash(std::string_view name);

}  // namespace tolvane
