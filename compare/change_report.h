// What changed between an earlier data file and a later one (or a run, read
// as the data file it would write): the directories whose totals changed
// most, those that are new and those that are gone, and the totals.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compare/data_file.h"
#include "format/numeric_pattern.h"
#include "outputs/size_unit.h"

namespace tolvane {

struct ChangedDirectory {
    std::string path;
    std::uint64_t now = 0;
    std::uint64_t then = 0;
    bool Grew() const { return now > then; }
    // The change's size, whichever way it went.
    std::uint64_t Amount() const { return now > then ? now - then : then - now; }
};

struct ChangeReport {
    // The `top` largest changes by amount (ties by path), largest first;
    // unchanged directories are never here.
    std::vector<ChangedDirectory> changed;
    // The `top` largest new and gone directories, largest first.
    std::vector<ChangedDirectory> added;
    std::vector<ChangedDirectory> gone;
    // How many there are in all, listed or not.
    std::size_t changedCount = 0;
    std::size_t addedCount = 0;
    std::size_t goneCount = 0;
    // Directories in both: none means the files are of different roots.
    std::size_t commonCount = 0;
    // The root's total now, and the same path's total then (the earlier
    // file's largest when it has no such path: another root was walked).
    ChangedDirectory total;
};

ChangeReport CompareDataFiles(const DataFile& now, const DataFile& then, std::size_t top);

// The report as the command line prints it. `thenName` names the earlier
// file; paths are drawn with their control characters visible.
std::string ChangeReportText(const ChangeReport& report, std::string_view thenName, SizeUnit unit);

// "+1,234", "-56", "0": the signed change as every view shows it.
std::string SignedChange(std::uint64_t now, std::uint64_t then, const NumberSeparators& seps = {});

}  // namespace tolvane
