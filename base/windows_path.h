// How Tolvane's UTF-8 paths meet the wide Windows calls. Windows names are
// sequences of 16-bit units that need not be valid UTF-16 (a lone surrogate is
// a legal name), so the conversion is WTF-8: every name survives the round
// trip, and valid UTF-16 gives ordinary UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvane::windows {

// UTF-8 (or WTF-8) to 16-bit units. A byte that starts no valid sequence
// becomes U+FFFD; that cannot happen to text that came from NarrowToUtf8.
std::wstring WidenUtf8(std::string_view text);
// 16-bit units to UTF-8; a lone surrogate keeps its own three-byte form.
std::string NarrowToUtf8(std::wstring_view text);
void NarrowToUtf8(std::wstring_view text, std::string& out);

// Past this length the classic calls refuse a path (CreateDirectoryW keeps
// 12 units back for an 8.3 name), so longer paths take the \\?\ form.
inline constexpr std::size_t kClassicPathLimit = 248;

// Gives a fully qualified path the \\?\ (or \\?\UNC\) prefix when it is too
// long for the classic calls. That form skips Windows' own clean-up, so the
// separators are made backslashes here. Short, relative and already prefixed
// paths are returned as they are.
std::wstring ExtendedLengthPath(std::wstring path);

// A UTF-8 path as the wide calls want it: widened, made absolute if it is
// relative and long, and prefixed when long.
std::wstring WidePath(std::string_view path);

// The search pattern of a directory: its path, one separator and "*.*", so
// the root "C:" is searched as "C:\*.*".
std::wstring SearchPattern(std::string_view directory);

// The platform reports a size as two 32-bit words.
constexpr std::uint64_t CombineSizeWords(std::uint32_t high, std::uint32_t low) {
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

// A FILETIME's two words (100 ns steps since 1601) as whole seconds since
// 1970.
constexpr std::int64_t UnixSecondsOfFileTime(std::uint32_t high, std::uint32_t low) {
    constexpr std::uint64_t kTicksPerSecond = 10000000;
    constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
    return static_cast<std::int64_t>(CombineSizeWords(high, low) / kTicksPerSecond) -
           kSecondsFrom1601To1970;
}

}  // namespace tolvane::windows
