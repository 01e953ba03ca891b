#include "analysis/largest_files.h"

#include <algorithm>

namespace tolvane {

std::vector<FileRef> LargestFiles(const FileScope& scope, std::size_t count,
                                  const FileFilter& filter) {
    struct Entry {
        std::uint64_t size;
        FileRef ref;
    };
    // Larger first, then found first: a strict order, so the answer does
    // not depend on the heap's work.
    auto before = [](const Entry& a, const Entry& b) {
        return a.size != b.size ? a.size > b.size : a.ref.file < b.ref.file;
    };
    std::vector<Entry> heap;  // the best so far, the weakest on top
    if (count == 0) return {};
    heap.reserve(std::min<std::size_t>(count, 1u << 16));
    scope.ForEachFile([&](DirIndex d, FileIndex f) {
        const Entry entry{scope.Size(f), {f, d}};
        // Most files lose to the weakest kept one at once: test that first.
        if (heap.size() == count && !before(entry, heap.front())) return;
        if (!filter.Keeps(scope.store, f)) return;
        heap.push_back(entry);
        std::push_heap(heap.begin(), heap.end(), before);
        if (heap.size() > count) {
            std::pop_heap(heap.begin(), heap.end(), before);
            heap.pop_back();
        }
    });
    std::sort(heap.begin(), heap.end(), before);
    std::vector<FileRef> files(heap.size());
    for (std::size_t i = 0; i < heap.size(); ++i) files[i] = heap[i].ref;
    return files;
}

}  // namespace tolvane
