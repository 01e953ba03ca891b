/*
 * Turns byte counts into short binary-unit texts and into shares of a total, using integers only.
 * FormatBinarySize picks the unit and rounds with 128-bit products, and Decimal places the point
 * in the scaled result. FormatShare rounds half up to tenths of a percent; SharePermille rounds
 * down and caps at 1000.
 */
#include "format/binary_size.h"

#include <algorithm>

namespace tolvane {
namespace {

// Products of a 64-bit size and a small factor need more than 64 bits.
__extension__ using Wide = unsigned __int128;

constexpr std::string_view kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};

// `scaled` holds the value times 10^decimals.
std::string Decimal(std::uint64_t scaled, int decimals, std::string_view decimal) {
    std::uint64_t divisor = 1;
    for (int i = 0; i < decimals; ++i) divisor *= 10;
    std::string text = std::to_string(scaled / divisor);
    if (decimals > 0) {
        std::string fraction = std::to_string(scaled % divisor);
        text += decimal;
        // Zeros lost from the front of the fraction come back here: scaled 105 with two decimals
        // splits into "1" and "5" and becomes "1.05".
        text.append(static_cast<std::size_t>(decimals) - fraction.size(), '0');
        text += fraction;
    }
    return text;
}

}  // namespace

std::string FormatBinarySize(std::uint64_t bytes, std::string_view decimal) {
    if (bytes < 1024) return std::to_string(bytes) + " B";
    std::size_t unit = 1;
    while (unit + 1 < std::size(kUnits) && (bytes >> (10 * (unit + 1))) != 0) ++unit;
    const unsigned shift = static_cast<unsigned>(10 * unit);
    const std::uint64_t whole = bytes >> shift;
    std::string number;
    if (whole >= 1000) {
        number = std::to_string(whole);
    } else {
        int decimals = whole < 10 ? 2 : whole < 100 ? 1 : 0;
        std::uint64_t scaled = 0;
        for (;;) {
            std::uint64_t factor = decimals == 2 ? 100 : decimals == 1 ? 10 : 1;
            const Wide half = Wide{1} << (shift - 1);
            // Half the divisor is added before the shift, so the value rounds half up: 1536 bytes
            // gives (153600 + 512) >> 10 = 150, shown as "1.50 KiB".
            scaled = static_cast<std::uint64_t>((Wide{bytes} * factor + half) >> shift);
            // 9.996 rounds to 10.00: one digit too many, so one decimal less.
            if (decimals == 0 || scaled < 1000) break;
            // For 10235 bytes, two decimals give 1000, so the loop runs again and one decimal
            // gives 100: "10.0 KiB".
            --decimals;
        }
        number = Decimal(scaled, decimals, decimal);
    }
    number += ' ';
    number += kUnits[unit];
    return number;
}

std::string FormatShare(std::uint64_t part, std::uint64_t whole, std::string_view decimal) {
    if (whole == 0) return {};
    // This rounds half up to permille, which reads as tenths of a percent: 425 of 1000 gives 425,
    // shown as "42.5%".
    const auto tenths = static_cast<std::uint64_t>((Wide{part} * 1000 + whole / 2) / whole);
    return Decimal(tenths, 1, decimal) + "%";
}

int SharePermille(std::uint64_t part, std::uint64_t whole) {
    if (whole == 0) return 0;
    const Wide permille = Wide{part} * 1000 / whole;
    return static_cast<int>(std::min<Wide>(permille, 1000));
}

}  // namespace tolvane
