#include "format/binary_size.h"

#include <gtest/gtest.h>

#include "format/visible_text.h"

namespace tolvane {
namespace {

constexpr std::uint64_t KiB = 1024;
constexpr std::uint64_t MiB = KiB * 1024;
constexpr std::uint64_t GiB = MiB * 1024;
constexpr std::uint64_t TiB = GiB * 1024;
constexpr std::uint64_t PiB = TiB * 1024;
constexpr std::uint64_t EiB = PiB * 1024;

TEST(BinarySize, EveryUnitBoundaryAndTheRoundingSteps) {
    const struct {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},
        {1, "1 B"},
        {999, "999 B"},
        {1023, "1023 B"},
        {KiB, "1.00 KiB"},
        {1263, "1.23 KiB"},  // 1.2333
        {1536, "1.50 KiB"},
        {10234, "9.99 KiB"},    // 9.9941: rounds down
        {10235, "10.0 KiB"},    // 9.9951: rounds up into the next digit
        {102348, "99.9 KiB"},   // 99.949
        {102349, "100 KiB"},    // 99.950
        {1023487, "999 KiB"},   // 999.4990
        {1023488, "1000 KiB"},  // 999.5
        {MiB - 1, "1023 KiB"},  // never "1024 KiB", never "1.00 MiB"
        {MiB, "1.00 MiB"},
        {GiB - 1, "1023 MiB"},
        {GiB, "1.00 GiB"},
        {1320702444, "1.23 GiB"},
        {TiB - 1, "1023 GiB"},
        {TiB, "1.00 TiB"},
        {PiB - 1, "1023 TiB"},
        {PiB, "1.00 PiB"},
        {EiB - 1, "1023 PiB"},
        {EiB, "1.00 EiB"},
        {std::uint64_t{1} << 63, "8.00 EiB"},
        {UINT64_MAX, "16.0 EiB"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatBinarySize(c.bytes), c.text) << c.bytes;
}

TEST(BinarySize, TheLocalesDecimalMark) {
    EXPECT_EQ(FormatBinarySize(1536, ","), "1,50 KiB");
    EXPECT_EQ(FormatBinarySize(1023, ","), "1023 B");
    EXPECT_EQ(FormatShare(1, 8, ","), "12,5%");
}

TEST(Share, PercentWithOneDecimalAndBarLength) {
    const struct {
        std::uint64_t part, whole;
        const char* text;
        int permille;
    } cases[] = {
        {0, 5, "0.0%", 0},
        {1, 3, "33.3%", 333},
        {2, 3, "66.7%", 666},
        {5, 5, "100.0%", 1000},
        {1, 2000, "0.1%", 0},  // 0.05% rounds up in the text, the bar stays empty
        {std::uint64_t{1} << 63, UINT64_MAX, "50.0%", 500},
        {0, 0, "", 0},  // an empty parent has no shares
        {3, 0, "", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatShare(c.part, c.whole), c.text) << c.part << "/" << c.whole;
        EXPECT_EQ(SharePermille(c.part, c.whole), c.permille) << c.part << "/" << c.whole;
    }
}

TEST(VisibleText, ControlCharactersBecomeTheirPictures) {
    using namespace std::string_literals;
    const struct {
        std::string in;
        const char* out;
    } cases[] = {
        {"plain name.txt", "plain name.txt"},
        {"new\nline", "new\u240aline"},
        {"tab\there", "tab\u2409here"},
        {"cr\r", "cr\u240d"},
        {"\x1b[31mred", "\u241b[31mred"},
        {"del\x7f", "del\u2421"},
        {"nul\0x"s, "nul\u2400x"},
        {"\x1f", "\u241f"},
        {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},  // UTF-8 kept
        {"bad\xff", "bad\xff"},                                    // and so are other bytes
        // What steers the order of text, written out: hidden, an override
        // shows "exe.txt" for "txt.exe" and reverses the numbers beside it.
        {"rtl\u202etxt.exe", "rtl<U+202E>txt.exe"},
        {"\u2066\u2067\u2068\u2069", "<U+2066><U+2067><U+2068><U+2069>"},
        {"\u200e\u200f\u061c\u202a\u202d", "<U+200E><U+200F><U+061C><U+202A><U+202D>"},
        {"para\u2029sep\u2028\u0085", "para<U+2029>sep<U+2028><U+0085>"},
        {"\u2010dash\u2070\u2065", "\u2010dash\u2070\u2065"},  // their neighbours are kept
        {"cut\xe2\x80", "cut\xe2\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VisibleControlCharacters(c.in), c.out) << c.in;
        EXPECT_EQ(VisibleName(c.in), c.out) << c.in;
        EXPECT_EQ(HasControlCharacters(c.in), c.in != c.out) << c.in;
        EXPECT_EQ(IsolatedName(c.in), "\u2068"s + c.out + "\u2069") << c.in;
    }
}

// A name's spaces at either end are marked wherever it is shown, also beside
// a path's separators: "/tmp/names/   " is not taken for the directory
// "names". Text that is not a name keeps its spaces.
TEST(VisibleText, SpacesAtTheEndsOfNamesAreMarked) {
    using namespace std::string_literals;
    const struct {
        std::string in;
        const char* out;
    } cases[] = {
        {"   ", "\u2423\u2423\u2423"},
        {" ", "\u2423"},
        {" lead", "\u2423lead"},
        {"trail  ", "trail\u2423\u2423"},
        {"in  side", "in  side"},
        {"/tmp/names/   ", "/tmp/names/\u2423\u2423\u2423"},
        {"/a / b /c", "/a\u2423/\u2423b\u2423/c"},
        {"/tmp/ /x/", "/tmp/\u2423/x/"},
        {" \t ", "\u2423\u2409\u2423"},
        {" new\nline ", "\u2423new\u240aline\u2423"},
        {" caf\xc3\xa9 ", "\u2423caf\xc3\xa9\u2423"},
        {"bad\xff ", "bad\xff\u2423"},
        {"rtl\u202e ", "rtl<U+202E>\u2423"},
        // The other spaces, and those of no width, as their code.
        {"\u00a0nbsp\u3000", "<U+00A0>nbsp<U+3000>"},
        {"\u200b\u2060\ufeff", "<U+200B><U+2060><U+FEFF>"},
        {"\u2002 x\u202f", "<U+2002>\u2423x<U+202F>"},
        {"mid\u00a0dle\u2003x", "mid\u00a0dle\u2003x"},
        {"/", "/"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VisibleName(c.in), c.out) << c.in;
        EXPECT_EQ(IsolatedName(c.in), "\u2068"s + c.out + "\u2069") << c.in;
    }
    EXPECT_EQ(VisibleControlCharacters("  Total 3 "), "  Total 3 ");
}

}  // namespace
}  // namespace tolvane
