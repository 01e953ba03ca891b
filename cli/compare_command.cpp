/*
 * Reads data files for the comparison commands and prints change reports, either for a finished
 * walk against an earlier file or for two files against each other. Both routes build a
 * ChangeReport with CompareDataFiles, newer side first. They warn on standard error when the
 * totals suggest the two were written in different units. They then print through Print, which
 * also warns when the sides share no directory.
 */
#include "cli/compare_command.h"

#include <cstdio>

#include "compare/change_report.h"

namespace tolvane::cli {
namespace {

void Print(const ChangeReport& report, const std::string& thenPath, SizeUnit unit) {
    // A commonCount of zero means no directory matched, so the report is still printed after the
    // warning, but every entry in it is new or gone.
    if (report.commonCount == 0) {
        std::fprintf(stderr,
                     "tolvane-scan: warning: %s holds none of the directories compared with it: "
                     "it was written for another directory\n",
                     thenPath.c_str());
    }
    const std::string text = ChangeReportText(report, thenPath, unit);
    std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace

// Read faults and memory exhaustion are reported under the program's name and give nothing; any
// other exception passes on to the caller.
std::optional<DataFile> ReadDataFile(const std::string& path) {
    try {
        return DataFile::Read(path);
    } catch (const DataFileError& e) {
        std::fprintf(stderr, "tolvane-scan: %s\n", e.what());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "tolvane-scan: %s: too large to read\n", path.c_str());
    }
    return std::nullopt;
}

void PrintTreeChanges(const DirectoryTree& tree, const DataFile& then, const std::string& thenPath,
                      std::size_t top) {
    const ChangeReport report = CompareDataFiles(DataFile::FromTree(tree), then, top);
    const UnitChoice runUnit = UnitChoiceOf(tree.Unit());
    // A unit mismatch is guessed only when both sides describe the same root, because the totals
    // of different roots are unrelated.
    const auto fileUnit = report.sameRoot
                              ? LikelyFileUnit(report.total.now, report.total.then, runUnit)
                              : std::nullopt;
    if (fileUnit) {
        std::fprintf(stderr, "tolvane-scan: warning: %s\n",
                     UnitMismatchText(thenPath, *fileUnit, runUnit).c_str());
    }
    Print(report, thenPath, tree.Unit());
}

int RunDiff(const std::string& oldPath, const std::string& newPath, std::size_t top,
            UnitChoice unit) {
    const std::optional<DataFile> then = ReadDataFile(oldPath);
    if (!then) return 1;
    const std::optional<DataFile> now = ReadDataFile(newPath);
    if (!now) return 1;
    const ChangeReport report = CompareDataFiles(*now, *then, top);
    if (report.sameRoot && ThousandfoldSteps(report.total.now, report.total.then) != 0) {
        std::fprintf(stderr,
                     "tolvane-scan: warning: %s and %s look written in different units (their "
                     "totals differ about 1,024 or 1,048,576 times)\n",
                     oldPath.c_str(), newPath.c_str());
    }
    // With no tree to take a unit from, the report uses the unit chosen on the command line.
    Print(report, oldPath, ChooseSizeUnit(unit));
    return 0;
}

}  // namespace tolvane::cli
