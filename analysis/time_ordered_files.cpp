/*
 * Lists the newest or oldest files through TopFiles, keyed by modification time. The rank refuses
 * files of unknown time and counts into *unknown only those the filter keeps, because TopFiles
 * consults the filter only after the rank accepts a file.
 */
#include "analysis/time_ordered_files.h"

#include "analysis/top_files.h"

namespace tolvane {

std::vector<FileRef> FilesByTime(const FileScope& scope, std::size_t count, TimeOrder order,
                                 const FileFilter& filter, std::uint64_t* unknown) {
    if (unknown) *unknown = 0;
    const bool newest = order == TimeOrder::kNewest;
    return TopFiles<FileTime>(
        scope, count, filter,
        [&](FileIndex f, FileTime& time) {
            time = scope.store.FileModified(f);
            if (time != kUnknownTime) return true;
            if (unknown && filter.Keeps(scope.store, f)) ++*unknown;
            return false;
        },
        [newest](FileTime a, FileTime b) { return newest ? a > b : a < b; });
}

}  // namespace tolvane
