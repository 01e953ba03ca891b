// The directory search of the Windows build, on trees the tests build.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/path_rules.h"
#include "base/windows_api.h"
#include "base/windows_path.h"
#include "scan/drives.h"
#include "windows_fixture.h"
#include "windows_test_support.h"

namespace tolvane {
namespace {

using testing::ListDirectory;
using testing::ListedEntry;
using testing::WalkTree;
using testing::WindowsFixture;
using windows::NarrowToUtf8;
using windows::SearchPattern;
using windows::WidenUtf8;

// Used to build directory paths longer than MAX_PATH: twenty copies of the 17-character part plus
// the 4-character end make a 344-character tail.
std::string Repeat(std::string_view part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

std::vector<std::string> Names(const std::vector<ListedEntry>& entries) {
    std::vector<std::string> names;
    for (const ListedEntry& e : entries) names.push_back(e.name);
    return names;
}

// Each directory form maps to one pattern ending in "*.*", and a trailing separator is never
// doubled.
TEST(WindowsSearchPattern, OnePatternPerDirectoryForm) {
    const std::string longTail = Repeat("\\a-directory-name", 20) + "\\end";
    struct Case {
        std::string directory;
        std::string pattern;
    };
    const Case cases[] = {
        {"C:", "C:\\*.*"},
        {StripTrailingSeparator("C:\\"), "C:\\*.*"},
        {"C:\\Data", "C:\\Data\\*.*"},
        {"C:\\Data\\", "C:\\Data\\*.*"},
        {"\\\\server\\share", "\\\\server\\share\\*.*"},
        // Too long for the classic calls: the extended form, backslashes only.
        {"C:" + longTail, "\\\\?\\C:" + longTail + "\\*.*"},
        {"c:/x" + longTail, "\\\\?\\c:\\x" + longTail + "\\*.*"},
        {"\\\\server\\share" + longTail, "\\\\?\\UNC\\server\\share" + longTail + "\\*.*"},
        {"\\\\?\\C:" + longTail, "\\\\?\\C:" + longTail + "\\*.*"},
        // Nothing to anchor a prefix to: left for the platform to refuse.
        {"relative" + longTail, "relative" + longTail + "\\*.*"},
    };
    // Streaming the directory names the failing case in the message.
    for (const Case& c : cases) {
        EXPECT_EQ(NarrowToUtf8(SearchPattern(c.directory)), c.pattern) << c.directory;
    }
}

// The drive root is given with its separator but reported as "C:", the same form the data files
// use for a drive root.
TEST(WindowsSearchPattern, RootWalkedWithoutItsSeparator) {
    auto source = MakeSystemListingSource();
    SizeWalk walk(*source);
    walk.Begin("C:\\");
    EXPECT_EQ(walk.RootPath(), "C:");
}

// Each pair is checked in both directions, so the conversion is lossless, lone surrogates and the
// empty string included.
TEST(WideText, NamesSurviveTheRoundTrip) {
    struct Case {
        std::wstring wide;
        std::string utf8;
    };
    const Case cases[] = {
        {L"plain.txt", "plain.txt"},
        {L"Gr\u00FC\u00DF", "Gr\xC3\xBC\xC3\x9F"},
        {L"\u65E5\u672C", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},  // U+1F600, a surrogate pair
        // Legal in Windows names though not valid UTF-16: kept as WTF-8.
        {std::wstring(L"a\xD800") + L"b", std::string("a\xED\xA0\x80") + "b"},
        {L"\xDC00", "\xED\xB0\x80"},
        {L"\xDC00\xD800", "\xED\xB0\x80\xED\xA0\x80"},
        {L"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NarrowToUtf8(c.wide), c.utf8) << c.utf8;
        EXPECT_EQ(WidenUtf8(c.utf8), c.wide) << c.utf8;
    }
}

// Only the UTF-8 to wide direction is checked, since the replacements cannot be turned back. In
// these cases every byte of a rejected sequence becomes its own U+FFFD; for example, the truncated
// sequence between "a" and "b" gives two.
TEST(WideText, MalformedUtf8BecomesReplacementCharacters) {
    struct Case {
        std::string utf8;
        std::wstring wide;
    };
    const Case cases[] = {
        {"\xFF", L"\xFFFD"},
        {"x\xC3", L"x\xFFFD"},
        {"\xC0\xAF", L"\xFFFD\xFFFD"},  // overlong "/"
        {std::string("a\xE6\x97") + "b", std::wstring(L"a\xFFFD\xFFFD") + L"b"},
        {"\xF4\x90\x80\x80", L"\xFFFD\xFFFD\xFFFD\xFFFD"},  // past U+10FFFF
    };
    for (const Case& c : cases) EXPECT_EQ(WidenUtf8(c.utf8), c.wide);
}

// The size is high × 2^32 + low. Example: high 1, low 0x40000007 gives 4294967296 + 1073741831 =
// 5368709127; all-ones words give the largest 64-bit value.
TEST(WindowsSizes, HighAndLowWordsMakeOneSize) {
    struct Case {
        std::uint32_t high, low;
        std::uint64_t size;
    };
    const Case cases[] = {
        {0, 0, 0},
        {0, 0x80000000u, 2147483648ull},
        {0, 0xFFFFFFFFu, 4294967295ull},
        {1, 0, 4294967296ull},
        {1, 0x40000007u, 5368709127ull},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFFFFFFFFFull},
    };
    for (const Case& c : cases) EXPECT_EQ(windows::CombineSizeWords(c.high, c.low), c.size);
}

// The listing keeps the platform's own order: the entries as FindNextFileW
// returns them (NTFS sorts by its upcase table; wine lists the Linux
// directory), never re-sorted by their UTF-8 bytes.
std::vector<std::string> PlatformOrder(const std::string& dir) {
    // Reads the directory with the raw find calls, giving a reference order that does not depend
    // on the listing source, and skips the dot entries as the listing must.
    std::vector<std::string> names;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(WidenUtf8(dir + "\\*.*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        std::wstring_view name(data.cFileName);
        if (name == L"." || name == L"..") continue;
        std::string narrow;
        NarrowToUtf8(name, narrow);
        names.push_back(narrow);
    } while (FindNextFileW(h, &data));
    FindClose(h);
    return names;
}

TEST(WindowsListing, EveryEntryOnceInThePlatformsOrderWithoutDots) {
    WindowsFixture fx;
    fx.File("b.txt", 3);
    fx.File("A.txt", 1);
    fx.File("\u00e9t\u00e9.txt", 2);
    fx.File("\u65e5\u672c.dat", 4);
    fx.Dir("sub");
    fx.Dir("Zed/inner");

    bool released = false;
    // `released` reports whether closing the lease succeeded after the read.
    std::vector<ListedEntry> root = ListDirectory(fx.Root(), &released);
    EXPECT_TRUE(released);
    std::vector<std::string> names = Names(root);
    EXPECT_EQ(names, PlatformOrder(fx.Root()));
    // Sorting by bytes checks the set apart from the order: capitals sort before small letters and
    // the multi-byte names come last.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"A.txt", "Zed", "b.txt", "sub", "\u00e9t\u00e9.txt",
                                               "\u65e5\u672c.dat"}));
    // Only "." and ".." on disk: nothing to list.
    EXPECT_TRUE(ListDirectory(fx.Path("sub")).empty());
    // "Zed" exists only because Dir created it as the parent of "inner".
    EXPECT_EQ(Names(ListDirectory(fx.Path("Zed"))), std::vector<std::string>{"inner"});
}

// Hidden and system bits do not turn a directory into a file or hide a file, and a dotted name is
// still a file.
TEST(WindowsListing, DirectoryBitAloneDecidesAndEveryFileCounts) {
    struct Case {
        const char* name;
        bool directory;
        std::uint32_t attributes;
        std::uint64_t size;
    };
    const Case cases[] = {
        {"plain-dir", true, 0, 0},
        {"hidden-system-dir", true, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, 0},
        {"dir.looking.file", false, 0, 10},
        {"hidden-file", false, FILE_ATTRIBUTE_HIDDEN, 100},
        {"system-file", false, FILE_ATTRIBUTE_SYSTEM, 1000},
        {"read-only-hidden-system-file", false,
         FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, 10000},
    };
    WindowsFixture fx;
    std::uint64_t bytes = 0;
    std::uint64_t files = 0;
    for (const Case& c : cases) {
        if (c.directory) {
            // A file inside, so a directory taken for a file would change the count.
            fx.File(std::string(c.name) + "/inside", 7);
            // Dir runs after File has already created the directory, so here it only sets the
            // attributes on an existing directory.
            fx.Dir(c.name, c.attributes);
            bytes += 7;
        } else {
            fx.File(c.name, c.size, c.attributes);
            bytes += c.size;
        }
        // Each directory case holds one 7-byte file, so every case adds one file: 6 files and 7 +
        // 7 + 10 + 100 + 1000 + 10000 = 11124 bytes.
        ++files;
    }
    std::vector<ListedEntry> listed = ListDirectory(fx.Root());
    ASSERT_EQ(listed.size(), std::size(cases));
    for (const Case& c : cases) {
        auto it = std::find_if(listed.begin(), listed.end(),
                               [&](const ListedEntry& e) { return e.name == c.name; });
        ASSERT_NE(it, listed.end()) << c.name;
        EXPECT_EQ(it->directory, c.directory) << c.name;
        // Only the requested bits are required; the platform may add others such as the archive
        // bit.
        EXPECT_EQ(it->attributes & c.attributes, c.attributes) << c.name;
        if (!c.directory) {
            EXPECT_EQ(it->size, c.size) << c.name;
        }
    }

    std::vector<testing::FinishedDirectory> walked = WalkTree(fx.Root());
    ASSERT_FALSE(walked.empty());
    // The root finishes last, and its totals cover the whole tree.
    EXPECT_EQ(walked.back().path, fx.Root());
    EXPECT_EQ(walked.back().size, bytes);
    EXPECT_EQ(walked.back().files, files);
}

TEST(WindowsListing, SizesPastThirtyTwoBits) {
    // 3 GiB is 0xC0000000, all in the low word; 5 GiB + 7 splits into high 1 and low 0x40000007,
    // the same words as the size test above.
    const std::uint64_t threeGiB = 3ull << 30;       // low word's top bit set
    const std::uint64_t fiveGiB = (5ull << 30) + 7;  // high word 1
    WindowsFixture fx;
    fx.File("three", threeGiB);
    fx.File("d/five", fiveGiB);

    std::vector<ListedEntry> listed = ListDirectory(fx.Root());
    ASSERT_EQ(Names(listed), (std::vector<std::string>{"d", "three"}));
    EXPECT_EQ(listed[1].size, threeGiB);
    std::vector<ListedEntry> inner = ListDirectory(fx.Path("d"));
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner[0].size, fiveGiB);

    std::vector<testing::FinishedDirectory> walked = WalkTree(fx.Root());
    // Two directories finish, "d" and then the root, and the root's size adds both files.
    ASSERT_EQ(walked.size(), 2u);
    EXPECT_EQ(walked[0].size, fiveGiB);
    EXPECT_EQ(walked[1].size, threeGiB + fiveGiB);
}

TEST(WindowsListing, DriveRootKeepsItsFirstEntry) {
    // A name that sorts before anything Windows keeps in C:\ ("$Recycle.Bin"
    // included), so it must be the first entry of the root's listing.
    const std::string marker = "C:\\!tolvane-first-" + std::to_string(GetCurrentProcessId());
    HANDLE f = CreateFileW(WidenUtf8(marker).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    // Skipped, not failed, where the drive root cannot be written.
    if (f == INVALID_HANDLE_VALUE) GTEST_SKIP() << "C:\\ is not writable here";
    CloseHandle(f);

    auto source = MakeSystemListingSource();
    // StripTrailingSeparator turns "C:\" into the bare drive form that the walk reads.
    ListingLease lease = source->Read(StripTrailingSeparator("C:\\"));
    const Listing& listing = lease.Entries();
    ASSERT_FALSE(listing.Empty());
    // The marker must come first, so a listing that dropped its first entry fails here.
    EXPECT_EQ("C:\\" + std::string(listing.At(0).name), marker);

    // Nothing the platform listed at the root went missing.
    std::size_t raw = 0;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(L"C:\\*.*", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    do {
        std::wstring_view name(data.cFileName);
        if (name != L"." && name != L"..") ++raw;
    } while (FindNextFileW(h, &data));
    FindClose(h);
    // The count must match the platform's own count without the dot entries, so no other entry
    // went missing either.
    EXPECT_EQ(listing.Size(), raw);
    for (const SearchEntry e : listing) EXPECT_TRUE(e.name != "." && e.name != "..");
    EXPECT_TRUE(lease.Close());
    DeleteFileW(WidenUtf8(marker).c_str());
}

// A missing path, a plain file and an unused drive each give an empty listing, yet the lease still
// closes successfully.
TEST(WindowsListing, UnreadableDirectoryIsAnEmptyListing) {
    WindowsFixture fx;
    std::string file = fx.File("a-file", 5);
    // A drive letter that names nothing.
    std::vector<std::string> drives = ListDrives();
    std::string unused;
    // Searches down from Y to E for a letter that ListDrives does not report; drives come as
    // "X:\", so the root is compared in that form and then cut to "X:".
    for (char letter = 'Y'; letter > 'D' && unused.empty(); --letter) {
        std::string root = std::string(1, letter) + ":\\";
        if (std::find(drives.begin(), drives.end(), root) == drives.end())
            unused = root.substr(0, 2);
    }
    ASSERT_FALSE(unused.empty());
    for (const std::string& path : {fx.Path("gone"), file, unused}) {
        bool released = false;
        EXPECT_TRUE(ListDirectory(path, &released).empty()) << path;
        EXPECT_TRUE(released) << path;
    }
}

TEST(WindowsWalk, PathsPastTheClassicLimitAreWalkedAndListed) {
    WindowsFixture fx;
    // Forty levels of a 21-character name plus separators (40 × 22 = 880) put the deepest path
    // past 800 characters.
    std::string deepest = fx.Chain("top", 40, "a-long-directory-name");
    ASSERT_GT(deepest.size(), 800u);
    std::string file = deepest + "\\deep.bin";
    // WidePath lets CreateFileW reach a path this long.
    HANDLE f = CreateFileW(windows::WidePath(file).c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(f, "0123456789", 10, &written, nullptr));
    CloseHandle(f);

    std::vector<ListedEntry> listed = ListDirectory(deepest);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, "deep.bin");
    EXPECT_EQ(listed[0].size, 10u);

    std::vector<testing::FinishedDirectory> walked = WalkTree(fx.Root());
    // Forty chain levels, "top" and the root give 42 finished directories.
    ASSERT_EQ(walked.size(), 42u);  // the chain, "top" and the root
    // The deepest directory finishes first and the root last; the root's totals are the single
    // 10-byte file.
    EXPECT_EQ(walked.front().path, deepest);
    EXPECT_EQ(walked.front().files, 1u);
    EXPECT_EQ(walked.back().size, 10u);
    EXPECT_EQ(walked.back().files, 1u);
}

TEST(WindowsDrives, ListsDriveRoots) {
    std::vector<std::string> drives = ListDrives();
    ASSERT_FALSE(drives.empty());
    for (const std::string& d : drives) {
        EXPECT_TRUE(d.size() == 3 && d[0] >= 'A' && d[0] <= 'Z' && d[1] == ':' && d[2] == '\\')
            << d;
    }
    EXPECT_NE(std::find(drives.begin(), drives.end(), "C:\\"), drives.end());
}

}  // namespace
}  // namespace tolvane
