// Puts a listing's rows into ascending key order: sizes by value, every
// directory after every file. The steps are fixed because the sort is not
// stable and its steps decide where rows with equal keys end up.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tolvane {

inline constexpr std::string_view kDirMarker = "<DIR>";

struct EntryKey {
    bool isDirectory = false;  // the "<DIR>" marker
    std::uint64_t size = 0;

    friend bool operator<(const EntryKey& a, const EntryKey& b) {
        if (a.isDirectory || b.isDirectory) return !a.isDirectory && b.isDirectory;
        return a.size < b.size;
    }
};

struct EntryRow {
    EntryKey key;
    std::uint32_t name = 0;  // the entry's index in its listing
};

// Sorts rows lo..hi inclusive. Index 0 of the table is never a row, as the
// listing counts rows from 1.
void SortEntries(std::vector<EntryRow>& table, std::int64_t lo, std::int64_t hi);

}  // namespace tolvane
