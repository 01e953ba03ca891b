#include "analysis/time_ordered_files.h"

#include <algorithm>

namespace tolvane {

std::vector<FileRef> FilesByTime(const FileScope& scope, std::size_t count, TimeOrder order,
                                 const FileFilter& filter, std::uint64_t* unknown) {
    struct Entry {
        FileTime time;
        FileRef ref;
    };
    const bool newest = order == TimeOrder::kNewest;
    // A strict order (found first among equal times), so the answer does not
    // depend on the heap's work.
    auto before = [newest](const Entry& a, const Entry& b) {
        if (a.time != b.time) return newest ? a.time > b.time : a.time < b.time;
        return a.ref.file < b.ref.file;
    };
    if (unknown) *unknown = 0;
    if (count == 0) return {};
    std::vector<Entry> heap;  // the best so far, the weakest on top
    heap.reserve(std::min<std::size_t>(count, 1u << 16));
    scope.ForEachFile([&](DirIndex d, FileIndex f) {
        const FileTime time = scope.store.FileModified(f);
        if (time == kUnknownTime) {
            if (unknown && filter.Keeps(scope.store, f)) ++*unknown;
            return;
        }
        const Entry entry{time, {f, d}};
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
