// The answers to the queries as plain text, one record a line, with the
// numbers the window shows: sizes in binary units as the tree's Size column
// has them, shares in percent, counts grouped. Paths show control
// characters as their pictures, so no name can break a record.
#pragma once

#include <string>
#include <vector>

#include "analysis/largest_files.h"
#include "analysis/name_find.h"
#include "analysis/type_table.h"

namespace tolvane {

// How paths are written: on a terminal also with the spaces at their names'
// ends marked (VisibleName), as every view shows them; into a pipe or a
// file with those spaces as they are, for what reads the records.
enum class PathShown { kRecord, kTerminal };

// The file's full path, joined with the platform's separator.
std::string FilePath(const FileStore& store, FileRef file);

// "  12.3 MiB  /path/to/file": the size, then the path.
std::string LargestFilesText(const FileScope& scope, const std::vector<FileRef>& files,
                             PathShown shown = PathShown::kRecord);

// The type, its total, its share of all files, its number of files and its
// largest file's path, in aligned columns.
std::string TypeTableText(const FileScope& scope, const TypeTable& table,
                          PathShown shown = PathShown::kRecord);

// The size (a directory's: everything below it) and the path; a
// directory's path ends in the separator.
std::string FoundNamesText(const FileScope& scope, const std::vector<FoundName>& found,
                           PathShown shown = PathShown::kRecord);

}  // namespace tolvane
