#include "analysis/file_scope.h"

namespace tolvane {

std::vector<std::uint64_t> DirectoryTotals(const FileStore& store, Measure measure) {
    std::vector<std::uint64_t> totals(store.DirectoryCount(), 0);
    for (DirIndex d = 0; d < totals.size(); ++d) {
        const FileIndex first = store.FirstFile(d);
        for (FileIndex f = first, last = first + store.FilesIn(d); f < last; ++f)
            totals[d] += store.FileCounted(f, measure);
    }
    // Children come after their parents: adding from the last up rolls every
    // subtree into its root.
    for (auto d = static_cast<DirIndex>(totals.size()); d-- > 1;)
        totals[store.Parent(d)] += totals[d];
    return totals;
}

}  // namespace tolvane
