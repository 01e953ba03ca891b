// The newest or the oldest files of a run or of a directory's subtree, by
// last modification: over every file of the scope, not only the largest, so
// the newest file of a tree is never missing from its list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/file_scope.h"

namespace tolvane {

enum class TimeOrder { kNewest, kOldest };

// Up to `count` files, newest (or oldest) first; files of equal time in the
// order the store holds them. Files whose time is unknown are left out: they
// are neither new nor old. One pass over the scope, holding `count` files at
// most. Only the files `filter` keeps (by default all). `unknown`, when
// given, is set to how many of those were left out for their unknown time.
std::vector<FileRef> FilesByTime(const FileScope& scope, std::size_t count, TimeOrder order,
                                 const FileFilter& filter = {}, std::uint64_t* unknown = nullptr);

}  // namespace tolvane
