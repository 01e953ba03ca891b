/*
 * Builds the type table in one pass over counted files, accumulating into a row per type key
 * indexed by the key: each file adds its size and count, its added share when a change is given,
 * and may become the row's largest. Types with files are copied out in key order and then stably
 * sorted by total, then by file count, so full ties keep key order.
 */
#include "analysis/type_table.h"

#include <algorithm>

namespace tolvane {

TypeTable TypesOf(const FileScope& scope, const FileChange* change) {
    std::vector<TypeRow> all(scope.store.TypeCount());
    std::vector<std::uint64_t> largestSize(all.size(), 0);
    TypeTable table;
    scope.ForEachCountedFile([&](DirIndex d, FileIndex f) {
        const TypeKey type = scope.store.FileType(f);
        const std::uint64_t size = scope.Size(f);
        TypeRow& row = all[type];
        // A type's first file is always taken, even at size 0; later files replace it only when
        // strictly larger, which keeps the first of equal sizes.
        if (row.files == 0 || size > largestSize[type]) {
            row.largest = {f, d};
            largestSize[type] = size;
        }
        row.total += size;
        ++row.files;
        table.total += size;
        if (change && change->Added(scope.store, d, f)) {
            row.added += size;
            ++row.addedFiles;
            table.added += size;
        }
    });
    for (std::size_t k = 0; k < all.size(); ++k) {
        if (all[k].files == 0) continue;
        all[k].type = static_cast<TypeKey>(k);
        table.rows.push_back(all[k]);
    }
    std::stable_sort(table.rows.begin(), table.rows.end(), [](const TypeRow& a, const TypeRow& b) {
        return a.total != b.total ? a.total > b.total : a.files > b.files;
    });
    return table;
}

}  // namespace tolvane
