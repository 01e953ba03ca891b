// Every number Tolvane shows or writes is formatted here, so that the tree,
// the listing, the report, the CSV and the summary can never disagree.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvane {

// The locale's marks. The core defaults to the usual comma and point; the
// window feeds in the system locale's.
struct NumberSeparators {
    std::string thousands = ",";
    std::string decimal = ".";
};

// A quotient held exactly: bytes divided by a unit divisor. Directory values
// go through this form so that a total near 2^64 bytes still rounds exactly.
struct Ratio {
    std::uint64_t numerator = 0;
    std::uint64_t denominator = 1;
};

std::string FormatNumber(std::int64_t value, std::string_view pattern,
                         const NumberSeparators& seps = {});
std::string FormatNumber(std::uint64_t value, std::string_view pattern,
                         const NumberSeparators& seps = {});
std::string FormatNumber(double value, std::string_view pattern, const NumberSeparators& seps = {});
std::string FormatNumber(Ratio value, std::string_view pattern, const NumberSeparators& seps = {});
// The whole number a pattern without decimals shows for `value`: halves
// away from zero, as every output rounds.
std::uint64_t RoundedQuotient(Ratio value);

// The listing's key column: a text value such as the directory marker
// passes through unchanged.
std::string FormatNumber(std::string_view text, std::string_view pattern,
                         const NumberSeparators& seps = {});

// The patterns in use, named once.
namespace patterns {
inline constexpr std::string_view kListing = "#,##0";
inline constexpr std::string_view kProgress = "#,##0 ";
inline constexpr std::string_view kReportValue = " #,##0 ";
inline constexpr std::string_view kTreeValue = "    #,##0 ";
inline constexpr std::string_view kSummaryCount = " #,##0";
inline constexpr std::string_view kSummarySeconds = " #0.##";
inline constexpr std::string_view kDataFile = "#";
}  // namespace patterns

}  // namespace tolvane
