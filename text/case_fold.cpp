#include "text/case_fold.h"

namespace tolvane {

namespace {

// A run where capitals and small letters alternate, the capital first when
// `capitalEven` (its code point even).
bool InPairs(char32_t c, char32_t first, char32_t last, bool capitalEven) {
    return c >= first && c <= last && ((c % 2 == 0) == capitalEven);
}

}  // namespace

char32_t SmallLetter(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 0x20;
    if (c < 0xC0) return c;
    // Latin-1: À to Þ, but not ×.
    if (c <= 0xDE) return c == 0xD7 ? c : c + 0x20;
    // Latin Extended-A. İ (U+0130) and ſ (U+017F) fold to letters of
    // another length and are left alone.
    if (InPairs(c, 0x100, 0x12F, true) || InPairs(c, 0x132, 0x137, true) ||
        InPairs(c, 0x139, 0x148, false) || InPairs(c, 0x14A, 0x177, true) ||
        InPairs(c, 0x179, 0x17E, false))
        return c + 1;
    if (c == 0x178) return 0xFF;  // Ÿ
    // Greek, the accented capitals first.
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 0x25;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 0x3F;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
    if (c == 0x3C2) return 0x3C3;  // the final sigma finds a sigma
    // Cyrillic.
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (InPairs(c, 0x460, 0x481, true) || InPairs(c, 0x48A, 0x4BF, true) ||
        InPairs(c, 0x4C1, 0x4CE, false) || InPairs(c, 0x4D0, 0x52F, true))
        return c + 1;
    if (c == 0x4C0) return 0x4CF;
    return c;
}

void FoldCase(std::string& text) {
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            if (b >= 'A' && b <= 'Z') text[i] = static_cast<char>(b + 0x20);
            continue;
        }
        // Two-byte sequences only: every letter folded here is one, and so
        // is its small letter.
        if (b < 0xC2 || b > 0xDF || i + 1 >= n) continue;
        const auto t = static_cast<unsigned char>(text[i + 1]);
        if ((t & 0xC0) != 0x80) continue;
        const char32_t c = (static_cast<char32_t>(b & 0x1F) << 6) | (t & 0x3F);
        const char32_t small = SmallLetter(c);
        text[i] = static_cast<char>(0xC0 | (small >> 6));
        text[i + 1] = static_cast<char>(0x80 | (small & 0x3F));
        ++i;
    }
}

}  // namespace tolvane
