/*
 * Compares the directory totals of an earlier side and a later side, and lays the result out as
 * text. CompareDataFiles matches two data files by path, while CompareMatched takes rows its
 * caller already matched. Both sort every path into changed, added or gone Found rows, which still
 * view the caller's data, and hand them to KeepFound. KeepFound records the full counts and keeps
 * only the top rows, copied out as strings. ChangeReportText prints the tables and the root total,
 * and ThousandfoldSteps and LikelyFileUnit spot totals that differ by a power of 1,024.
 */
#include "compare/change_report.h"

#include <algorithm>
#include <cmath>

#include "format/numeric_pattern.h"
#include "format/text_columns.h"
#include "format/visible_text.h"

namespace tolvane {
namespace {

// A row as found: its path still in the data file's buffer, so only the
// rows that are kept are copied out.
struct Found {
    std::string_view path;
    std::uint64_t now;
    std::uint64_t then;
    // The size of the change either way, computed without unsigned wrap-around, so a fall ranks
    // beside an equal rise.
    std::uint64_t Amount() const { return now > then ? now - then : then - now; }
};

// The `top` first by `before`, in that order, without sorting them all.
template <typename Before>
std::vector<ChangedDirectory> KeepTop(std::vector<Found>& rows, std::size_t top, Before before) {
    // With `top` zero every row is dropped; when `top` is at least the row count, all rows are
    // sorted and kept.
    if (rows.size() > top) {
        std::partial_sort(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(top), rows.end(),
                          before);
        rows.resize(top);
    } else {
        std::sort(rows.begin(), rows.end(), before);
    }
    std::vector<ChangedDirectory> kept;
    kept.reserve(rows.size());
    // The paths are copied only here, so the data that the Found views point into must still be
    // alive at this point.
    for (const Found& f : rows) kept.push_back({std::string(f.path), f.now, f.then});
    return kept;
}

std::string Number(std::uint64_t value) { return FormatNumber(value, patterns::kListing); }

// Right-aligns every column but the last (the path) to its widest cell.
void AppendTable(std::string& out, const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        // Widths are taken over every row, the header included, and count characters rather than
        // bytes; the last column gets no width.
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t c = 0; c + 1 < row.size(); ++c)
            widths[c] = std::max(widths[c], CharacterCount(row[c]));
    }
    for (const auto& row : rows) {
        out += ' ';
        for (std::size_t c = 0; c + 1 < row.size(); ++c) {
            out += "  ";
            AppendRightAligned(out, row[c], widths[c]);
        }
        out += "  ";
        out += row.back();
        out += '\n';
    }
}

std::string CountOf(std::size_t shown, std::size_t all) {
    // When nothing was left out, the count stands alone; otherwise 3 of 40 gives "the 3 largest of
    // 40", and 1 of 40 gives "the largest of 40".
    if (shown == all) return Number(all);
    return (shown == 1 ? std::string("the largest")
                       : std::string("the ") + Number(shown) + " largest") +
           " of " + Number(all);
}

// Powers of 1,024 above bytes: B 0, KB 1, MB 2.
int Exponent(UnitChoice unit) {
    return unit == UnitChoice::kMB ? 2 : unit == UnitChoice::kKB ? 1 : 0;
}

std::string_view UnitWord(UnitChoice unit) { return UnitName(ChooseSizeUnit(unit)); }

}  // namespace

int ThousandfoldSteps(std::uint64_t now, std::uint64_t then) {
    // Small totals round too coarsely to tell a unit by.
    if (now < 64 && then < 64) return 0;
    // A zero on either side would make the logarithm below infinite, so it counts as nothing to
    // tell.
    if (now == 0 || then == 0) return 0;
    // The ratio's logarithm to base 1,024: then 1,024,000 against now 1,000 gives 1, and a plain
    // ratio of 1,000 gives about 0.997, which still rounds to 1.
    const double steps =
        std::log(static_cast<double>(then) / static_cast<double>(now)) / std::log(1024.0);
    const double nearest = std::round(steps);
    // A whole run growing or shrinking a thousandfold is far rarer than a
    // file of another unit; anything within a factor of two of it counts.
    if (std::fabs(steps - nearest) > 0.1) return 0;
    return static_cast<int>(nearest);
}

std::optional<UnitChoice> LikelyFileUnit(std::uint64_t now, std::uint64_t then,
                                         UnitChoice runUnit) {
    const int steps = ThousandfoldSteps(now, then);
    if (steps == 0) return std::nullopt;
    // A run in KB (exponent 1) whose file total is about 1,024 times larger (steps 1) gives 1 - 1
    // = 0, which means bytes; an exponent outside 0 to 2 names no unit.
    const int fileExponent = Exponent(runUnit) - steps;
    if (fileExponent == 0) return UnitChoice::kBytes;
    if (fileExponent == 1) return UnitChoice::kKB;
    if (fileExponent == 2) return UnitChoice::kMB;
    return std::nullopt;
}

std::string UnitMismatchText(std::string_view thenName, UnitChoice fileUnit, UnitChoice runUnit) {
    std::string text = VisibleName(thenName);
    text += " looks written in ";
    text += UnitWord(fileUnit);
    text += ", and this run counts in ";
    text += UnitWord(runUnit);
    text += ": a data file records no unit, so its totals are read as ";
    text += UnitWord(runUnit);
    text += ". Compare with a run in ";
    text += UnitWord(fileUnit);
    text += ".";
    return text;
}

std::string SignedChange(std::uint64_t now, std::uint64_t then, const NumberSeparators& seps) {
    if (now == then) return "0";
    std::string text(1, now > then ? '+' : '-');
    // The magnitude is the larger value minus the smaller, so it never wraps.
    text += FormatNumber(now > then ? now - then : then - now, patterns::kListing, seps);
    return text;
}

namespace {

// The counts and the kept rows, once the rows are found.
void KeepFound(ChangeReport& report, std::vector<Found>& changed, std::vector<Found>& added,
               std::vector<Found>& gone, std::size_t top) {
    // The counts must be taken before KeepTop trims the vectors down to `top`.
    report.changedCount = changed.size();
    report.addedCount = added.size();
    report.goneCount = gone.size();
    // Changes rank by size either way, largest first, with ties broken by path ascending, so the
    // order is fixed for equal inputs.
    report.changed = KeepTop(changed, top, [](const Found& a, const Found& b) {
        if (a.Amount() != b.Amount()) return a.Amount() > b.Amount();
        return a.path < b.path;
    });
    // New directories rank by their total now, and gone ones by their total then.
    report.added = KeepTop(added, top, [](const Found& a, const Found& b) {
        return a.now != b.now ? a.now > b.now : a.path < b.path;
    });
    report.gone = KeepTop(gone, top, [](const Found& a, const Found& b) {
        return a.then != b.then ? a.then > b.then : a.path < b.path;
    });
}

}  // namespace

ChangeReport CompareDataFiles(const DataFile& now, const DataFile& then, std::size_t top) {
    ChangeReport report;
    std::vector<Found> changed, added, gone;
    for (std::size_t i = 0; i < now.Size(); ++i) {
        const std::string_view path = now.Path(i);
        const std::optional<std::size_t> before = then.Find(path);
        if (!before) {
            added.push_back({path, now.Value(i), 0});
            continue;
        }
        ++report.commonCount;
        // A path found in both files counts as common even when its total is unchanged; only a
        // difference makes a changed row.
        if (now.Value(i) != then.Value(*before))
            changed.push_back({path, now.Value(i), then.Value(*before)});
    }
    for (std::size_t i = 0; i < then.Size(); ++i) {
        // A second pass finds the earlier file's paths that are missing from the later one.
        if (!now.Find(then.Path(i))) gone.push_back({then.Path(i), 0, then.Value(i)});
    }
    KeepFound(report, changed, added, gone, top);
    if (now.Size() > 0) {
        // The later file's largest directory is taken as the root; an empty later file leaves the
        // total at zero with no path.
        const std::size_t root = now.Largest();
        report.total.path = std::string(now.Path(root));
        report.total.now = now.Value(root);
        const std::optional<std::size_t> before = then.Find(now.Path(root));
        if (before) {
            report.total.then = then.Value(*before);
            report.sameRoot = true;
        } else if (then.Size() > 0) {
            report.total.then = then.Value(then.Largest());
        }
    }
    return report;
}

ChangeReport CompareMatched(const std::vector<MatchedDirectory>& rows, std::size_t top) {
    ChangeReport report;
    std::vector<Found> changed, added, gone;
    const MatchedDirectory* largestNow = nullptr;
    const MatchedDirectory* largestThen = nullptr;
    for (const MatchedDirectory& r : rows) {
        // Strict greater-than keeps the first of equal largest values, so the rows' order decides
        // the root.
        if (r.now && (!largestNow || *r.now > *largestNow->now)) largestNow = &r;
        if (r.then && (!largestThen || *r.then > *largestThen->then)) largestThen = &r;
        // A row with neither value is neither counted nor listed.
        if (r.now && r.then) {
            ++report.commonCount;
            if (*r.now != *r.then) changed.push_back({r.path, *r.now, *r.then});
        } else if (r.now) {
            added.push_back({r.path, *r.now, 0});
        } else if (r.then) {
            gone.push_back({r.path, 0, *r.then});
        }
    }
    KeepFound(report, changed, added, gone, top);
    if (largestNow) {
        report.total.path = std::string(largestNow->path);
        report.total.now = *largestNow->now;
        if (largestNow->then) {
            report.total.then = *largestNow->then;
            report.sameRoot = true;
        } else if (largestThen) {
            report.total.then = *largestThen->then;
        }
    }
    return report;
}

std::string ChangeReportText(const ChangeReport& report, std::string_view thenName, SizeUnit unit) {
    const std::string since = VisibleName(thenName);
    const std::string unitName(UnitName(unit));
    std::string out;
    // With no changes, the table becomes one sentence, and the new, gone and total parts still
    // follow.
    if (report.changedCount == 0) {
        out += std::string("No directory's total changed since ") + since + ".\n";
    } else {
        out += std::string("Changed since ") + since + " (" +
               CountOf(report.changed.size(), report.changedCount) + ", in " + unitName + "):\n";
        std::vector<std::vector<std::string>> rows{{"change", "now", "then", "path"}};
        for (const ChangedDirectory& d : report.changed) {
            rows.push_back(
                {SignedChange(d.now, d.then), Number(d.now), Number(d.then), VisibleName(d.path)});
        }
        AppendTable(out, rows);
    }
    auto section = [&](const char* title, const std::vector<ChangedDirectory>& rows,
                       std::size_t count, bool isNew) {
        // A section with nothing in it is left out, blank line and all.
        if (count == 0) return;
        out += "\n";
        out += title;
        out += std::string(" (") + CountOf(rows.size(), count) + ", in " + unitName + "):\n";
        std::vector<std::vector<std::string>> table{{isNew ? "now" : "then", "path"}};
        for (const ChangedDirectory& d : rows) {
            table.push_back({Number(isNew ? d.now : d.then), VisibleName(d.path)});
        }
        AppendTable(out, table);
    };
    section("New directories", report.added, report.addedCount, true);
    section("Gone directories", report.gone, report.goneCount, false);
    // The total line is always printed, even when both totals are zero.
    out += std::string("\nTotal in ") + unitName + ": now " + Number(report.total.now) + ", then " +
           Number(report.total.then) + ", change " +
           SignedChange(report.total.now, report.total.then) + "\n";
    return out;
}

}  // namespace tolvane
