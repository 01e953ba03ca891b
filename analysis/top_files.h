// The first `count` files of a scope in some order, in one pass with
// bounded memory: what Largest Files and Newest/Oldest Files share.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "analysis/file_scope.h"

namespace tolvane {

// `rank(f, key)` gives file `f`'s key, or false to leave the file out;
// `before(a, b)` says key `a` comes before key `b`. Equal keys keep the
// store's order (a strict order, so the answer does not depend on the heap's
// work). Only files `filter` keeps are listed.
template <typename Key, typename Rank, typename Before>
std::vector<FileRef> TopFiles(const FileScope& scope, std::size_t count, const FileFilter& filter,
                              Rank rank, Before before) {
    struct Entry {
        Key key;
        FileRef ref;
    };
    auto first = [&before](const Entry& a, const Entry& b) {
        if (before(a.key, b.key)) return true;
        if (before(b.key, a.key)) return false;
        return a.ref.file < b.ref.file;
    };
    if (count == 0) return {};
    std::vector<Entry> heap;  // the best so far, the weakest on top
    heap.reserve(std::min<std::size_t>(count, 1u << 16));
    scope.ForEachFile([&](DirIndex d, FileIndex f) {
        Entry entry{Key{}, {f, d}};
        if (!rank(f, entry.key)) return;
        // Most files lose to the weakest kept one at once: test that first.
        if (heap.size() == count && !first(entry, heap.front())) return;
        if (!filter.Keeps(scope.store, f)) return;
        heap.push_back(entry);
        std::push_heap(heap.begin(), heap.end(), first);
        if (heap.size() > count) {
            std::pop_heap(heap.begin(), heap.end(), first);
            heap.pop_back();
        }
    });
    std::sort(heap.begin(), heap.end(), first);
    std::vector<FileRef> files(heap.size());
    for (std::size_t i = 0; i < heap.size(); ++i) files[i] = heap[i].ref;
    return files;
}

}  // namespace tolvane
