/*
 * Converts run times between seconds and text: RunTimeText prints local calendar parts as ISO 8601
 * to the second, and WhenLimit and DateStart read that form, a bare date or an age. Reading goes
 * through ReadDate, which accepts only fixed layouts, and LocalSeconds, which refuses calendar
 * parts that mktime would have to move.
 */
#include "history/run_times.h"

#include <cstdio>
#include <ctime>

#include "base/file_time.h"

namespace tolvane {
namespace {

// Reads exactly `count` decimal digits starting at `from` into `out`; false when the text is too
// short or any character is not a digit, so "2026" read from 0 gives 2026.
bool Digits(std::string_view text, std::size_t from, std::size_t count, int& out) {
    if (from + count > text.size()) return false;
    out = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

// Local calendar parts to seconds; nothing for parts that do not name a real
// time (mktime would carry 2026-02-30 into March).
std::optional<std::int64_t> LocalSeconds(int year, int month, int day, int hour, int minute,
                                         int second) {
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    parts.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&parts);
    // mktime normalizes out-of-range parts, so comparing day, month and hour afterwards shows a
    // shift: 2026-02-30 comes back as 2 March and gives nothing, as does an hour that mktime
    // moves.
    if (seconds == static_cast<std::time_t>(-1) || parts.tm_mday != day ||
        parts.tm_mon != month - 1 || parts.tm_hour != hour)
        return std::nullopt;
    return static_cast<std::int64_t>(seconds);
}

struct DateParts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool hasTime = false;
};

std::optional<DateParts> ReadDate(std::string_view text) {
    DateParts d;
    // The size is checked before positions 4 and 7 are indexed; only the 10-character date layout
    // and the 19-character date-and-time layout get through.
    if (!Digits(text, 0, 4, d.year) || text.size() < 10 || text[4] != '-' ||
        !Digits(text, 5, 2, d.month) || text[7] != '-' || !Digits(text, 8, 2, d.day))
        return std::nullopt;
    if (text.size() == 10) return d;
    if (text.size() != 19 || text[10] != 'T' || !Digits(text, 11, 2, d.hour) || text[13] != ':' ||
        !Digits(text, 14, 2, d.minute) || text[16] != ':' || !Digits(text, 17, 2, d.second))
        return std::nullopt;
    d.hasTime = true;
    return d;
}

}  // namespace

std::string RunTimeText(std::int64_t seconds) {
    std::tm parts{};
    if (!CalendarParts(static_cast<std::time_t>(seconds), false, parts)) return "?";
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

std::optional<std::int64_t> WhenLimit(std::string_view when, std::int64_t now) {
    if (const auto d = ReadDate(when)) {
        if (d->hasTime)
            return LocalSeconds(d->year, d->month, d->day, d->hour, d->minute, d->second);
        // A bare date names the last second of its day, so a run made at any time that day falls
        // at or before the limit.
        return LocalSeconds(d->year, d->month, d->day, 23, 59, 59);
    }
    // One to five digits followed by one unit letter.
    if (when.size() < 2 || when.size() > 6) return std::nullopt;
    int count = 0;
    if (!Digits(when, 0, when.size() - 1, count)) return std::nullopt;
    const char unit = when.back();
    // Widened before multiplying: 99999 days is about 8.6 billion seconds, past what a 32-bit int
    // holds.
    if (unit == 'd') return now - std::int64_t{count} * 86400;
    if (unit == 'w') return now - std::int64_t{count} * 7 * 86400;
    if (unit != 'm') return std::nullopt;
    // Calendar months; a day the month lacks carries into the next, as
    // date(1) does ("6m" on 31 August is 3 March).
    std::tm parts{};
    if (!CalendarParts(static_cast<std::time_t>(now), false, parts)) return std::nullopt;
    parts.tm_mon -= count;
    parts.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&parts);
    if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
    return static_cast<std::int64_t>(seconds);
}

std::optional<std::int64_t> DateStart(std::string_view date) {
    const auto d = ReadDate(date);
    if (!d) return std::nullopt;
    return LocalSeconds(d->year, d->month, d->day, d->hour, d->minute, d->second);
}

}  // namespace tolvane
