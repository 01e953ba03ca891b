// What changed between an earlier data file and a later one (or a run, read
// as the data file it would write): the directories whose totals changed
// most, those that are new and those that are gone, and the totals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compare/data_file.h"
#include "format/numeric_pattern.h"
#include "model/size_unit.h"

namespace tolvane {

struct ChangedDirectory {
    std::string path;
    std::uint64_t now = 0;
    std::uint64_t then = 0;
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
    bool sameRoot = false;  // the earlier file holds the root's path
};

ChangeReport CompareDataFiles(const DataFile& now, const DataFile& then, std::size_t top);

// A directory of either side, for a comparison that matched the two sides
// itself: its value now and then, nothing on the side it is missing from.
struct MatchedDirectory {
    std::string_view path;
    std::optional<std::uint64_t> now;
    std::optional<std::uint64_t> then;
};
// The same report from matched rows, each path once, in the order the data
// files would hold them (the first of equal largest values is the root).
ChangeReport CompareMatched(const std::vector<MatchedDirectory>& rows, std::size_t top);

// The report as the command line prints it. `thenName` names the earlier
// file; paths are drawn with their control characters visible.
std::string ChangeReportText(const ChangeReport& report, std::string_view thenName, SizeUnit unit);

// How many steps of 1,024 `then` lies above `now` (below: negative) when the
// two differ by about 1,024 or 1,048,576 times either way; 0 when they are
// alike, too small to tell, or off by another factor.
int ThousandfoldSteps(std::uint64_t now, std::uint64_t then);
// A data file records no unit. When a directory's total in it (`then`) and
// now, both read in `runUnit`, differ by about 1,024 or 1,048,576 times
// either way, the file was most likely written in another unit: that unit.
// Nothing when the totals are alike, too small to tell, or off by another
// factor.
std::optional<UnitChoice> LikelyFileUnit(std::uint64_t now, std::uint64_t then, UnitChoice runUnit);
// "OLD.csv looks written in bytes, and this run counts in KB: ..."
std::string UnitMismatchText(std::string_view thenName, UnitChoice fileUnit, UnitChoice runUnit);

// "+1,234", "-56", "0": the signed change as every view shows it.
std::string SignedChange(std::uint64_t now, std::uint64_t then, const NumberSeparators& seps = {});

}  // namespace tolvane
