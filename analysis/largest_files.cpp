/*
 * Lists the largest files through TopFiles: each file's key is its size in the scope's measure, no
 * file is refused by the rank, and larger keys come first.
 */
#include "analysis/largest_files.h"

#include <cstdint>

#include "analysis/top_files.h"

namespace tolvane {

std::vector<FileRef> LargestFiles(const FileScope& scope, std::size_t count,
                                  const FileFilter& filter) {
    return TopFiles<std::uint64_t>(
        scope, count, filter,
        [&scope](FileIndex f, std::uint64_t& size) {
            size = scope.Size(f);
            return true;
        },
        [](std::uint64_t a, std::uint64_t b) { return a > b; });
}

}  // namespace tolvane
