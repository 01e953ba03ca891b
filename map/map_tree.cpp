/*
 * Builds the map's per-directory data in one pass over the store: each directory's files are
 * ranked largest first and summed, the sums are rolled up into parents, and subdirectories are
 * grouped per parent in one flat array, each group sorted by rolled-up size. It relies on
 * directory 0 being the top and every parent numbered before its children.
 */
#include "map/map_tree.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace tolvane::map {

MapTree::MapTree(const FileStore& store, Measure measure) : store_(store), measure_(measure) {
    const std::size_t dirs = store.DirectoryCount();
    bytes_.assign(dirs, 0);
    ownBytes_.assign(dirs, 0);
    fileOrder_.resize(static_cast<std::size_t>(store.FileCount()));
    std::vector<std::pair<std::uint64_t, std::uint32_t>> scratch;
    for (DirIndex d = 0; d < dirs; ++d) {
        const FileIndex first = store.FirstFile(d);
        const std::uint32_t n = store.FilesIn(d);
        scratch.resize(n);
        std::uint64_t own = 0;
        for (std::uint32_t k = 0; k < n; ++k) {
            scratch[k] = {FileBytes(first + k), k};
            own += scratch[k].first;
        }
        // Largest first; equal sizes keep the listing's order.
        std::sort(scratch.begin(), scratch.end(), [](const auto& a, const auto& b) {
            // The offset tie-break makes this unstable sort give the listing's order for equal
            // sizes.
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        });
        // A directory's k-th slot holds the offset of its k-th largest file; LargestFile adds the
        // first index back.
        for (std::uint32_t k = 0; k < n; ++k) fileOrder_[first + k] = scratch[k].second;
        ownBytes_[d] = own;
        bytes_[d] = own;
    }
    // Directories are numbered in the walk's pre-order: every child after its
    // parent, so one backward pass rolls the sizes up.
    for (std::size_t d = dirs; d-- > 1;)
        bytes_[store.Parent(static_cast<DirIndex>(d))] += bytes_[d];

    // Counting sort by parent: each child counts at its parent's index plus one, and the running
    // sum turns counts into start offsets; parents 0, 0, 1 for directories 1 to 3 give 0, 2, 3, 3,
    // 3.
    childBegin_.assign(dirs + 1, 0);
    for (DirIndex d = 1; d < dirs; ++d) ++childBegin_[store.Parent(d) + 1];
    for (std::size_t d = 0; d < dirs; ++d) childBegin_[d + 1] += childBegin_[d];
    children_.resize(dirs > 0 ? dirs - 1 : 0);
    std::vector<std::uint32_t> fill(childBegin_.begin(), childBegin_.end() - 1);
    for (DirIndex d = 1; d < dirs; ++d) children_[fill[store.Parent(d)]++] = d;
    for (std::size_t d = 0; d < dirs; ++d) {
        std::stable_sort(children_.begin() + childBegin_[d], children_.begin() + childBegin_[d + 1],
                         [this](DirIndex a, DirIndex b) { return bytes_[a] > bytes_[b]; });
    }
}

std::size_t MapTree::MemoryBytes() const {
    return bytes_.capacity() * 8 + ownBytes_.capacity() * 8 + childBegin_.capacity() * 4 +
           children_.capacity() * 4 + fileOrder_.capacity() * 4;
}

}  // namespace tolvane::map
