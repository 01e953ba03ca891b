/*
 * Builds the age chart of a scope in two passes over its files. The first pass finds the span of
 * known modification times, widened to include `now`, and that span fixes the year bars, which are
 * clamped to a century either way of this year. Twelve month bars are then laid out, ending with
 * this month. The second pass, over counted files only, adds each file to its year bar, to its
 * month bar when it falls in the last twelve months, or to the unknown bar. Bars are found by
 * binary search over their start times, so those starts must ascend.
 */
#include "analysis/age_chart.h"

#include <algorithm>
#include <ctime>
#include <limits>

#include "base/file_time.h"

namespace tolvane {

namespace {

constexpr int kCenturyYears = 100;

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // January and February count as months 13 and 14 of the year before, so a leap day ends the
    // counted year. Example: 2000-03-01 gives era 5, yoe 0, doy 0, so 5 * 146097 - 719468 = 11017
    // days, which is 10957 days to 2000-01-01 plus 60.
    y -= m <= 2;
    // The 400-year era is rounded down, so negative years fall in the era before zero.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // doy counts from March 1; (153 * n + 2) / 5 yields the month lengths 31, 30, 31, 30, 31
    // repeating from March.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // One era is 146097 days; subtracting 719468 makes 1970-01-01 day 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct YearMonth {
    int year;
    int month;
};

YearMonth MonthOf(FileTime t, TimeZone zone) {
    const auto seconds = static_cast<std::time_t>(t);
    std::tm parts{};
    CalendarParts(seconds, zone == TimeZone::kUtc, parts);
    // tm_year counts from 1900 and tm_mon from 0.
    return {parts.tm_year + 1900, parts.tm_mon + 1};
}

// The bar a time falls in, given the bars' starts in order; the first bar
// also takes what comes before its start.
std::size_t BarOf(const std::vector<FileTime>& starts, FileTime t) {
    // upper_bound finds the first start later than t, so a time equal to a start belongs to the
    // bar that starts there.
    const auto it = std::upper_bound(starts.begin(), starts.end(), t);
    return it == starts.begin() ? 0 : static_cast<std::size_t>(it - starts.begin() - 1);
}

}  // namespace

FileTime MonthStart(int year, int month, TimeZone zone) {
    // Months past December or before January move the year.
    const int m0 = month - 1;
    // Floor division, so months before January move back. Month 0: m0 = -1, carry = -1, month 12
    // of the year before. Month 13: carry 1, month 1.
    const int carry = m0 >= 0 ? m0 / 12 : (m0 - 11) / 12;  // rounded down
    year += carry;
    month = m0 - carry * 12 + 1;
    if (zone == TimeZone::kUtc) {
        return DaysFromCivil(year, static_cast<unsigned>(month), 1) * 86400;
    }
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = 1;
    // tm_isdst -1 leaves daylight saving to mktime, so a month starting in summer time still
    // starts at local midnight.
    parts.tm_isdst = -1;  // as the local rules have it on that day
    return static_cast<FileTime>(std::mktime(&parts));
}

AgeChart AgesOf(const FileScope& scope, FileTime now, TimeZone zone, const FileChange* change) {
    AgeChart chart;
    chart.unknown.period = {kUnknownTime, kUnknownTime + 1};
    // The span of known times decides the years shown.
    FileTime oldest = std::numeric_limits<FileTime>::max(), newest = now;
    scope.ForEachFile([&](DirIndex, FileIndex f) {
        const FileTime t = scope.store.FileModified(f);
        if (t == kUnknownTime) return;
        oldest = std::min(oldest, t);
        newest = std::max(newest, t);
    });
    // This keeps firstYear at or before this year even with no known times or only future ones, so
    // `years` is never empty below.
    oldest = std::min(oldest, now);
    const YearMonth present = MonthOf(now, zone);
    const int firstYear = std::max(MonthOf(oldest, zone).year, present.year - kCenturyYears);
    const int lastYear = std::min(MonthOf(newest, zone).year, present.year + kCenturyYears);

    std::vector<FileTime> yearStarts;
    for (int y = firstYear; y <= lastYear; ++y) {
        AgeBar bar;
        bar.year = y;
        bar.period = {MonthStart(y, 1, zone), MonthStart(y + 1, 1, zone)};
        yearStarts.push_back(bar.period.from);
        chart.years.push_back(bar);
    }
    // The outer bars reach out to every known time, so BarOf's index always lands on a year with
    // the right span.
    chart.years.front().period.from = kUnknownTime + 1;
    chart.years.back().period.to = std::numeric_limits<FileTime>::max();

    std::vector<FileTime> monthStarts;
    // Oldest month first. With this month March, back 11 gives m = -8, which is April of last
    // year.
    for (int back = 11; back >= 0; --back) {
        AgeBar bar;
        const int m = present.month - back;
        bar.year = present.year + (m >= 1 ? 0 : -1);
        bar.month = m >= 1 ? m : m + 12;
        // bar.month + 1 may be 13; MonthStart carries it into next January.
        bar.period = {MonthStart(bar.year, bar.month, zone),
                      MonthStart(bar.year, bar.month + 1, zone)};
        monthStarts.push_back(bar.period.from);
        chart.months.push_back(bar);
    }

    // Counting skips other names of a file already counted, though the span above looked at every
    // name.
    scope.ForEachCountedFile([&](DirIndex d, FileIndex f) {
        const FileTime t = scope.store.FileModified(f);
        const std::uint64_t size = scope.Size(f);
        const bool added = change && change->Added(scope.store, d, f);
        auto count = [&](AgeBar& bar) {
            bar.total += size;
            ++bar.files;
            if (added) {
                bar.added += size;
                ++bar.addedFiles;
            }
        };
        chart.total += size;
        if (added) chart.added += size;
        if (t == kUnknownTime) {
            count(chart.unknown);
            return;
        }
        count(chart.years[BarOf(yearStarts, t)]);
        // BarOf puts anything before the first start in bar 0, so times outside the twelve months
        // must be tested here first.
        if (t >= monthStarts.front() && t < chart.months.back().period.to)
            count(chart.months[BarOf(monthStarts, t)]);
    });
    return chart;
}

}  // namespace tolvane
