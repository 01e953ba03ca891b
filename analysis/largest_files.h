// The largest files of a run or of a directory's subtree.
#pragma once

#include <cstddef>
#include <vector>

#include "analysis/file_scope.h"

namespace tolvane {

// Up to `count` files, largest first; files of equal size in the order the
// store holds them (for a walk: the order it found them). Only the files `filter` keeps (by default
// all).
std::vector<FileRef> LargestFiles(const FileScope& scope, std::size_t count,
                                  const FileFilter& filter = {});

}  // namespace tolvane
