// ncdu's JSON export format, as both sides of the exchange have it: the
// reader (scan/ncdu_import.cpp) and the writer (outputs/ncdu_export.cpp)
// take the version, the keys, the marks' values, the escapes and the limits
// from here, so what one side writes the other reads under the same name.
//
// A file is `[major, minor, {metadata}, [root, entries...]]`, where a
// directory is an array whose first element is its own object and a file
// is an object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tolvane::ncdu {

// Major 1, minor 2: what ncdu 1.16 and later read and write. A reader takes
// any minor up to kMinorLimit: a later minor adds keys, which it skips.
inline constexpr std::uint64_t kMajorVersion = 1;
inline constexpr std::uint64_t kMinorVersion = 2;
inline constexpr std::uint64_t kMinorLimit = 10000;

// The metadata object's keys (the reader checks the object and uses none).
inline constexpr std::string_view kProgramName = "progname";
inline constexpr std::string_view kProgramVersion = "progver";
inline constexpr std::string_view kTimestamp = "timestamp";

// An entry's keys.
inline constexpr std::string_view kName = "name";
inline constexpr std::string_view kLength = "asize";
inline constexpr std::string_view kAllocated = "dsize";
inline constexpr std::string_view kDevice = "dev";
inline constexpr std::string_view kInode = "ino";
inline constexpr std::string_view kLinks = "nlink";
inline constexpr std::string_view kHardLinked = "hlnkc";
inline constexpr std::string_view kModified = "mtime";
inline constexpr std::string_view kNotRegular = "notreg";
inline constexpr std::string_view kReadError = "read_error";
inline constexpr std::string_view kExcluded = "excluded";

// Why an entry was left out (kExcluded's value): by a pattern, or as a
// mount of another file system ("othfs", which ncdu 2 writes "otherfs").
inline constexpr std::string_view kExcludedPattern = "pattern";
inline constexpr std::string_view kExcludedOtherFileSystem = "othfs";
inline constexpr std::string_view kExcludedOtherFileSystem2 = "otherfs";

// What a file system allows for a path: the reader refuses a longer name
// (a file made of one must not take the memory it claims).
inline constexpr std::size_t kNameLimit = 4096;

// The escapes of one letter after `\` and the byte each stands for. `\/` is
// read (JSON allows it) but never written: the root's name is a path whose
// slashes stay as they are. Every other control byte, and DEL, is written as
// `\u00XX`; a reader takes any `\uXXXX` (a surrogate pair joined) as UTF-8.
struct ShortEscape {
    char letter;
    char byte;
};
inline constexpr ShortEscape kShortEscapes[] = {{'"', '"'},  {'\\', '\\'}, {'b', '\b'}, {'f', '\f'},
                                                {'n', '\n'}, {'r', '\r'},  {'t', '\t'}};
inline constexpr char kSolidus = '/';
inline constexpr char kUnicodeEscape = 'u';

// The letter `byte` is written with after a `\`, or 0 when it has none.
constexpr char EscapeLetter(char byte) {
    for (const ShortEscape& e : kShortEscapes) {
        if (e.byte == byte) return e.letter;
    }
    return 0;
}

// The byte the escape `\letter` stands for, or -1 when it is none of the
// short escapes (kUnicodeEscape included).
constexpr int EscapedByte(int letter) {
    if (letter == kSolidus) return kSolidus;
    for (const ShortEscape& e : kShortEscapes) {
        if (e.letter == letter) return static_cast<unsigned char>(e.byte);
    }
    return -1;
}

// Whether `byte` is written as `\u00XX` (a control byte without a letter).
constexpr bool NeedsUnicodeEscape(unsigned char byte) { return byte < 0x20 || byte == 0x7f; }

}  // namespace tolvane::ncdu
