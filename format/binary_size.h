// Sizes for reading at a glance: binary units (1 KiB is 1,024 bytes) chosen
// so the number stays below 1,024, three significant digits. The exact
// totals stay in the tree's text, the CSV and the report; this is only for
// columns a user scans down.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvane {

// "0 B", "1023 B", "1.00 KiB", "12.3 MiB", "123 GiB", "1023 GiB", "8.00 EiB".
// Below 1 KiB the bytes are shown exactly. Above, the value is rounded half
// up to three significant digits; values from 1000 to 1023 of a unit keep
// their whole number rather than read as a misleading "1.00" of the next.
std::string FormatBinarySize(std::uint64_t bytes, std::string_view decimal = ".");

// A part of a whole in percent with one decimal: "42.5%". An empty text when
// the whole is zero, which has no parts to share.
std::string FormatShare(std::uint64_t part, std::uint64_t whole, std::string_view decimal = ".");

// Permille of the whole, rounded down, 0 to 1000: the length of a share bar.
int SharePermille(std::uint64_t part, std::uint64_t whole);

}  // namespace tolvane
