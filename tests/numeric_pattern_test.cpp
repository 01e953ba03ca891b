/*
 * Checks FormatNumber against patterns for three kinds of value: signed integers, doubles and
 * Ratio totals. Each kind has its own case table, run in a loop that prints the value and pattern
 * when a case fails. In a pattern, '#' places print nothing for a zero value, '0' places always
 * print a digit, ',' groups thousands and '.' marks the fraction, while text around the digits is
 * kept as written.
 */
#include "format/numeric_pattern.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

struct IntCase {
    std::int64_t value;
    const char* pattern;
    const char* expected;
};

// The " #0.##" case shows that a whole value keeps its decimal point with no digits after it: 12
// becomes " 12.".
TEST(NumericPattern, IntegersInEveryPatternInUse) {
    const IntCase cases[] = {
        {1234567, "#,##0", "1,234,567"},
        {0, "#,##0", "0"},
        {999, "#,##0", "999"},
        {1000, "#,##0", "1,000"},
        {0, "#", ""},
        {1234, "#", "1234"},
        {42, "#,##0 ", "42 "},
        {42, " #,##0 ", " 42 "},
        {1234, "    #,##0 KB", "    1,234 KB"},
        {0, "    #,##0 ", "    0 "},
        {12, " #0.##", " 12."},
        {7, " #,##0", " 7"},
        {-1234, "#,##0", "-1,234"},
        {INT64_MAX, "#,##0", "9,223,372,036,854,775,807"},
        {2147483647, "#,##0", "2,147,483,647"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatNumber(c.value, c.pattern), c.expected) << c.value << " " << c.pattern;
    }
}

struct DoubleCase {
    double value;
    const char* pattern;
    const char* expected;
};

// Halves round away from zero on both sides: 2.5 gives 3 and -2.5 gives -3. 1.25 is exact in
// binary, so it is a true half and becomes 1.3.
TEST(NumericPattern, FractionsRoundHalfAwayFromZero) {
    const DoubleCase cases[] = {
        {0.4, "#", ""},
        {0.5, "#", "1"},
        {2.5, "#", "3"},
        {1234.5, "#", "1235"},
        {3.456, " #0.##", " 3.46"},
        {0.5, " #0.##", " 0.5"},
        {12.0, " #0.##", " 12."},
        {0.0, " #0.##", " 0."},
        {-2.5, "#", "-3"},
        {1.25, "0.0", "1.3"},
        {1.2, "0.00", "1.20"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatNumber(c.value, c.pattern), c.expected) << c.value << " " << c.pattern;
    }
}

struct RatioCase {
    std::uint64_t bytes;
    std::uint64_t divisor;
    const char* pattern;
    const char* expected;
};

// Expected values come from exact integer division. 2^53 + 1 would lose its last digit in a
// double. UINT64_MAX / 1024 is 18014398509481983.999…, which rounds to …984.
TEST(NumericPattern, RatiosAreExactNearTheTopOfTheRange) {
    const RatioCase cases[] = {
        {126419968, 1024, "    #,##0 ", "    123,457 "},
        {1536, 1024, "#", "2"},  // 1.5 rounds up
        {511, 1024, "#", ""},    // under half a unit
        {512, 1024, "#", "1"},   // exactly half
        {10240 + 1536, 1024, "#", "12"},
        {INT64_MAX, 1, "#", "9223372036854775807"},
        {INT64_MAX, 1048576, "#,##0", "8,796,093,022,208"},
        {(std::uint64_t{1} << 53) + 1, 1, "#", "9007199254740993"},
        // Totals from 2^63 up are still positive, up to the last 64-bit value.
        {std::uint64_t{1} << 63, 1, "#", "9223372036854775808"},
        {UINT64_MAX, 1, "    #,##0 ", "    18,446,744,073,709,551,615 "},
        {UINT64_MAX, 1024, "#", "18014398509481984"},
        {UINT64_MAX, 1048576, " #,##0 ", " 17,592,186,044,416 "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatNumber(Ratio{c.bytes, c.divisor}, c.pattern), c.expected)
            << c.bytes << "/" << c.divisor;
    }
}

TEST(NumericPattern, TextPassesThroughAndSeparatorsComeFromTheLocale) {
    EXPECT_EQ(FormatNumber(std::string_view("<DIR>"), "#,##0"), "<DIR>");
    // The grouping mark comes first and the decimal mark second, as 1.234.567 and 3,46 show.
    NumberSeparators german{".", ","};
    EXPECT_EQ(FormatNumber(std::int64_t{1234567}, "#,##0", german), "1.234.567");
    EXPECT_EQ(FormatNumber(3.456, " #0.##", german), " 3,46");
    EXPECT_EQ(FormatNumber(12.0, " #0.##", german), " 12,");
}

}  // namespace
}  // namespace tolvane
