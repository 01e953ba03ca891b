/*
 * Formats numbers through patterns such as "#,##0" or " #0.##". Each overload parses the pattern
 * and turns its value into a sign and a non-negative integer scaled by 10^decimals and already
 * rounded. Layout then adds zero padding, thousands groups, the fraction with surplus trailing
 * zeros cut, and the literal prefix and suffix. The arithmetic uses 128-bit integers so that
 * scaling and negation do not overflow.
 */
#include "format/numeric_pattern.h"

#include <cmath>

namespace tolvane {
namespace {

using Wide = __int128;
using UWide = unsigned __int128;

// The prefix and suffix are the text outside the first and last of "#0,."; for "    #,##0 " they
// are four spaces and one space.
struct ParsedPattern {
    std::string_view prefix;
    std::string_view suffix;
    int integerZeros = 0;  // "0" positions before the point
    bool grouping = false;
    bool hasPoint = false;
    int decimals = 0;          // digit positions after the point
    int requiredDecimals = 0;  // up to the last "0" after the point
};

bool IsNumberChar(char c) { return c == '#' || c == '0' || c == ',' || c == '.'; }

ParsedPattern Parse(std::string_view pattern) {
    ParsedPattern p;
    std::size_t first = 0;
    while (first < pattern.size() && !IsNumberChar(pattern[first])) ++first;
    std::size_t last = pattern.size();
    while (last > first && !IsNumberChar(pattern[last - 1])) --last;
    p.prefix = pattern.substr(0, first);
    p.suffix = pattern.substr(last);
    bool afterPoint = false;
    // Only the first point counts, and commas count only before it. Other characters between the
    // ends are dropped. For " #0.##" this gives one integer zero, two decimals and no required
    // ones.
    for (std::size_t i = first; i < last; ++i) {
        char c = pattern[i];
        if (c == '.') {
            if (!afterPoint) {
                afterPoint = true;
                p.hasPoint = true;
            }
        } else if (c == ',') {
            if (!afterPoint) p.grouping = true;
        } else if (c == '0' || c == '#') {
            if (afterPoint) {
                ++p.decimals;
                if (c == '0') p.requiredDecimals = p.decimals;
            } else if (c == '0') {
                ++p.integerZeros;
            }
        }
    }
    return p;
}

UWide Pow10(int n) {
    UWide r = 1;
    while (n-- > 0) r *= 10;
    return r;
}

std::string Digits(UWide v) {
    if (v == 0) return "0";
    std::string s;
    while (v != 0) {
        s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    }
    return s;
}

// Lays out an already rounded value, scaled by 10^decimals, in the pattern.
std::string Layout(const ParsedPattern& p, bool negative, UWide scaled,
                   const NumberSeparators& seps) {
    const UWide unit = Pow10(p.decimals);
    const UWide integer = scaled / unit;
    const UWide fraction = scaled % unit;

    // A zero integer part prints only the zeros the pattern asks for, so "#.##" shows 0.5 as ".5".
    std::string intDigits = integer == 0 ? std::string() : Digits(integer);
    while (static_cast<int>(intDigits.size()) < p.integerZeros) intDigits.insert(0, 1, '0');

    std::string out(p.prefix);
    // The sign goes after the prefix and is left out when rounding leaves nothing, so -0.4 in "#0"
    // shows "0".
    if (negative && scaled != 0) out += '-';
    if (p.grouping && intDigits.size() > 3) {
        // The first group takes the leftover digits: 1234567 has a lead of 1 and gives
        // "1,234,567".
        std::size_t lead = intDigits.size() % 3;
        if (lead == 0) lead = 3;
        out.append(intDigits, 0, lead);
        for (std::size_t i = lead; i < intDigits.size(); i += 3) {
            out += seps.thousands;
            out.append(intDigits, i, 3);
        }
    } else {
        out += intDigits;
    }
    if (p.hasPoint) {
        out += seps.decimal;
        // The fraction is padded to its full width, then trailing zeros past the last required one
        // are cut: 1.50 in " #0.##" becomes " 1.5".
        std::string frac = Digits(fraction);
        frac.insert(
            0,
            static_cast<std::size_t>(p.decimals) - std::min<std::size_t>(frac.size(), p.decimals),
            '0');
        if (p.decimals == 0) frac.clear();
        while (static_cast<int>(frac.size()) > p.requiredDecimals && frac.back() == '0')
            frac.pop_back();
        out += frac;
    }
    out += p.suffix;
    return out;
}

std::string FormatWide(Wide value, std::string_view pattern, const NumberSeparators& seps) {
    ParsedPattern p = Parse(pattern);
    bool negative = value < 0;
    UWide magnitude = negative ? static_cast<UWide>(-value) : static_cast<UWide>(value);
    return Layout(p, negative, magnitude * Pow10(p.decimals), seps);
}

}  // namespace

std::string FormatNumber(std::int64_t value, std::string_view pattern,
                         const NumberSeparators& seps) {
    return FormatWide(value, pattern, seps);
}

std::string FormatNumber(std::uint64_t value, std::string_view pattern,
                         const NumberSeparators& seps) {
    return FormatWide(static_cast<Wide>(value), pattern, seps);
}

std::string FormatNumber(Ratio value, std::string_view pattern, const NumberSeparators& seps) {
    ParsedPattern p = Parse(pattern);
    // A zero denominator is read as 1, so the numerator itself is shown.
    const UWide den = value.denominator == 0 ? 1 : value.denominator;
    const UWide scaledNum = static_cast<UWide>(value.numerator) * Pow10(p.decimals);
    // With "#", 1536 / 1024 gives quotient 1 and remainder 512, and 2 × 512 ≥ 1024 rounds it up to
    // 2.
    UWide q = scaledNum / den;
    const UWide r = scaledNum % den;
    if (2 * r >= den) ++q;  // halves away from zero
    return Layout(p, false, q, seps);
}

std::uint64_t RoundedQuotient(Ratio value) {
    // This rounds the same way as the Ratio formatter with no decimals: 5 / 2 gives 2 remainder 1,
    // and 1 ≥ 1 makes 3.
    const std::uint64_t den = value.denominator == 0 ? 1 : value.denominator;
    std::uint64_t q = value.numerator / den;
    const std::uint64_t r = value.numerator % den;
    if (r >= den - r) ++q;  // 2r >= den without overflowing
    return q;
}

std::string FormatNumber(double value, std::string_view pattern, const NumberSeparators& seps) {
    ParsedPattern p = Parse(pattern);
    // NaN and the infinities show as a bare "0" between the prefix and suffix, whatever the
    // decimals.
    if (!std::isfinite(value)) return std::string(p.prefix) + "0" + std::string(p.suffix);
    bool negative = value < 0;
    // std::round takes halves away from zero, which matches the other overloads.
    double scaled = std::round(std::fabs(value) * static_cast<double>(Pow10(p.decimals)));
    if (scaled > 1e38) scaled = 1e38;
    return Layout(p, negative, static_cast<UWide>(scaled), seps);
}

std::string FormatNumber(std::string_view text, std::string_view, const NumberSeparators&) {
    return std::string(text);
}

}  // namespace tolvane
