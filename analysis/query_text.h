// The answers to the queries as plain text, one record a line, with the
// numbers the window shows: sizes in binary units as the tree's Size column
// has them, shares in percent, counts grouped. Paths show control
// characters as their pictures, so no name can break a record.
#pragma once

#include <string>
#include <vector>

#include "analysis/age_chart.h"
#include "analysis/largest_files.h"
#include "analysis/name_find.h"
#include "analysis/type_table.h"
#include "model/size_unit.h"

namespace tolvane {

// A size as a whole number of `unit`, rounded half up, without grouping: the
// form scripts and `sort -n` read.
std::string WholeUnits(std::uint64_t bytes, SizeUnit unit);

// How the records are written. Readable (for a terminal, the default): as
// described below. Exact (for a pipe or a file): every field separated by a
// tab, sizes as whole numbers of `unit`, paths as their bytes, so a script
// gets names that exist and numbers `sort -n` reads.
struct RecordStyle {
    bool exact = false;
    SizeUnit unit;    // when exact: bytes unless asked otherwise
    char end = '\n';  // '\0' for -0
};

// The file's full path, joined with the platform's separator.
std::string FilePath(const FileStore& store, FileRef file);

// "  12.3 MiB  /path/to/file": the size, then the path.
std::string LargestFilesText(const FileScope& scope, const std::vector<FileRef>& files,
                             const RecordStyle& style = {});

// The type, its total, its share of all files, its number of files and its
// largest file's path, in aligned columns.
std::string TypeTableText(const FileScope& scope, const TypeTable& table,
                          const RecordStyle& style = {});

// The size (a directory's: everything below it) and the path; a
// directory's path ends in the separator.
std::string FoundNamesText(const FileScope& scope, const std::vector<FoundName>& found,
                           const RecordStyle& style = {});

// Each year of the chart, oldest first (empty years too), then the files
// whose time is not known when there are any: the year ("unknown"), its
// total, its share of all files and its number of files.
std::string AgeChartText(const AgeChart& chart, const RecordStyle& style = {});

}  // namespace tolvane
