// --compare and --diff: a run or a data file against an earlier data file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "compare/data_file.h"
#include "model/directory_tree.h"
#include "model/size_unit.h"

namespace tolvane::cli {

// Reads the data file; on a fault prints why on standard error and gives
// nothing.
std::optional<DataFile> ReadDataFile(const std::string& path);

// Prints on standard output what changed from `then` (read from
// `thenPath`) to the finished tree.
void PrintTreeChanges(const DirectoryTree& tree, const DataFile& then, const std::string& thenPath,
                      std::size_t top);

// --diff OLD NEW: the same report from two data files, with no walk. Returns
// the exit status.
int RunDiff(const std::string& oldPath, const std::string& newPath, std::size_t top,
            UnitChoice unit);

}  // namespace tolvane::cli
