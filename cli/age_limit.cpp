/*
 * Turns an age argument into a cut-off time. A YYYY-MM-DD date becomes the first second of that
 * local day through mktime. N followed by d or w goes back from now in whole 86400-second days. N
 * followed by m or y goes back in calendar months or years, starting from now's local calendar
 * fields and letting mktime normalise them. Text that reads as none of these, or a time mktime
 * cannot give, returns an empty result.
 */
#include "cli/age_limit.h"

#include <charconv>
#include <ctime>

namespace tolvane::cli {

std::optional<FileTime> AgeLimit(std::string_view age, FileTime now) {
    std::tm parts{};
    if (age.size() == 10 && age[4] == '-' && age[7] == '-') {
        int year = 0, month = 0, day = 0;
        // The field must be exactly n characters that from_chars reads to their end, so
        // "2025-1x-01" fails.
        const auto number = [&](std::size_t at, std::size_t n, int& out) {
            const char* end = age.data() + at + n;
            return std::from_chars(age.data() + at, end, out).ptr == end;
        };
        if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day) || month < 1 ||
            month > 12 || day < 1 || day > 31)
            return std::nullopt;
        parts.tm_year = year - 1900;
        parts.tm_mon = month - 1;
        parts.tm_mday = day;
        parts.tm_isdst = -1;
        const std::time_t t = std::mktime(&parts);
        // mktime moves 2025-02-31 to March: a date that does not exist.
        if (t == static_cast<std::time_t>(-1) || parts.tm_mday != day) return std::nullopt;
        return static_cast<FileTime>(t);
    }
    // A count needs at least one digit before its unit letter. The cap of 100,000 keeps the
    // product small: 100000w is 60,480,000,000 seconds.
    if (age.size() < 2) return std::nullopt;
    const char unit = age.back();
    long long n = 0;
    const std::string_view digits = age.substr(0, age.size() - 1);
    const char* end = digits.data() + digits.size();
    if (std::from_chars(digits.data(), end, n).ptr != end || n < 0 || n > 100000)
        return std::nullopt;
    // For example, "2w" gives now - 2*7*86400 = now - 1,209,600.
    if (unit == 'd' || unit == 'w') return now - n * (unit == 'w' ? 7 : 1) * 86400;
    if (unit != 'm' && unit != 'y') return std::nullopt;
    // Calendar months and years, as `date -d '6 months ago'` counts them
    // (31 August less six months is 3 March: mktime carries the days on).
    if (!CalendarParts(static_cast<std::time_t>(now), false, parts)) return std::nullopt;
    if (unit == 'm') {
        // For example, "14m" takes 1 from the year and 2 from the month. A tm_mon that goes
        // negative is carried back into the year by mktime.
        parts.tm_year -= static_cast<int>(n / 12);
        parts.tm_mon -= static_cast<int>(n % 12);
    } else {
        parts.tm_year -= static_cast<int>(n);
    }
    parts.tm_isdst = -1;
    const std::time_t t = std::mktime(&parts);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return static_cast<FileTime>(t);
}

}  // namespace tolvane::cli
