#include "text/wildcard.h"

#include <cstddef>
#include <cstdint>

namespace tolvane {

namespace {

// A byte that is no part of a UTF-8 character stands for itself, as a code
// point no decoding gives (a lone surrogate, U+DC80 to U+DCFF): it equals no
// character, and a set's range of such bytes holds only such bytes.
constexpr char32_t kStrayByte = 0xDC00;

struct Char {
    char32_t code;
    std::size_t length;  // in bytes
};

// The character of two bytes or more starting at s[i], or the stray byte
// s[i]: overlong forms, surrogates and sequences cut short are no character.
Char MultiByteAt(std::string_view s, std::size_t i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const Char stray{kStrayByte + lead, 1};
    // The length from the first byte, and the least code point a sequence
    // of that length may carry (below it, an overlong form).
    std::size_t length = 0;
    char32_t least = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        least = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        least = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        least = 0x10000;
    } else {
        return stray;
    }
    char32_t code = lead & (0x7fu >> length);
    if (s.size() - i < length) return stray;
    for (std::size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xc0) != 0x80) return stray;
        code = code << 6 | (b & 0x3f);
    }
    if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return stray;
    return {code, length};
}

// The character starting at s[i] (i < s.size()); ASCII without a call.
// Without kDecode, the byte: for a side known to be ASCII.
template <bool kDecode>
inline Char CharAt(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    return !kDecode || b < 0x80 ? Char{b, 1} : MultiByteAt(s, i);
}

// The character a pattern names at pattern[i], after a `\` that makes it
// plain; moves `i` past it.
template <bool kDecode>
char32_t PatternChar(std::string_view pattern, std::size_t& i) {
    if (pattern[i] == '\\' && i + 1 < pattern.size()) ++i;
    const Char c = CharAt<kDecode>(pattern, i);
    i += c.length;
    return c.code;
}

// Matches a `[...]` set starting at pattern[p] against character `c`; sets
// `p` past the set. A `[` without its `]` is a plain `[` (isSet false).
template <bool kDecode>  // the pattern
bool SetMatches(std::string_view pattern, std::size_t& p, char32_t c, bool& isSet) {
    std::size_t i = p + 1;
    bool negate = false;
    if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) {
        negate = true;
        ++i;
    }
    bool found = false;
    // No byte of a character of several bytes is a `]` or a `-`, so a
    // member never swallows the end of the set.
    for (bool first = true; i < pattern.size() && (first || pattern[i] != ']'); first = false) {
        const char32_t lo = PatternChar<kDecode>(pattern, i);
        char32_t hi = lo;
        if (i + 1 < pattern.size() && pattern[i] == '-' && pattern[i + 1] != ']') {
            ++i;
            hi = PatternChar<kDecode>(pattern, i);
        }
        if (lo <= c && c <= hi) found = true;
    }
    if (i >= pattern.size()) {
        isSet = false;
        return false;
    }
    isSet = true;
    p = i + 1;
    return found != negate && c != '/';
}

// kText: the text may hold characters of several bytes; kPattern: the
// pattern may.
template <bool kText, bool kPattern>
bool Match(std::string_view pattern, std::string_view text) {
    // Iterative, backing up to the last `*` on a mismatch: linear in practice,
    // never exponential, whatever the pattern. ASCII, by far the most common,
    // goes a byte at a time as before; a character of several bytes is
    // decoded where it is met.
    std::size_t p = 0, t = 0;
    std::size_t starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        bool advanced = false;
        if (p < pattern.size()) {
            const char pc = pattern[p];
            if (pc == '*') {
                starP = ++p;
                starT = t;
                continue;
            }
            if (pc == '?') {
                if (text[t] != '/') {
                    ++p;
                    t += CharAt<kText>(text, t).length;
                    advanced = true;
                }
            } else if (pc == '[') {
                const Char c = CharAt<kText>(text, t);
                bool isSet = false;
                std::size_t q = p;
                if (SetMatches<kPattern>(pattern, q, c.code, isSet)) {
                    p = q;
                    t += c.length;
                    advanced = true;
                } else if (!isSet && text[t] == '[') {
                    ++p;
                    ++t;
                    advanced = true;
                }
            } else {
                const std::size_t literal = pc == '\\' && p + 1 < pattern.size() ? p + 1 : p;
                if (pattern[literal] == text[t]) {
                    if (!kPattern || static_cast<unsigned char>(text[t]) < 0x80) {
                        p = literal + 1;
                        ++t;
                        advanced = true;
                    } else {
                        // Whole characters only: the same first byte may
                        // begin a character in one and be stray in the other.
                        const Char a = CharAt<kPattern>(pattern, literal),
                                   c = CharAt<kText>(text, t);
                        if (a.code == c.code) {
                            p = literal + a.length;
                            t += c.length;
                            advanced = true;
                        }
                    }
                }
            }
        }
        if (advanced) continue;
        // Let the last `*` take one more character, never a `/`.
        if (starP == std::string_view::npos || text[starT] == '/') return false;
        p = starP;
        starT += CharAt<kText>(text, starT).length;
        t = starT;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool IsAscii(std::string_view s) {
    for (const char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

enum Way : std::uint8_t {
    kBytes,         // ASCII literals and stars: bytes and characters match alike
    kAsciiPattern,  // `?` or sets of ASCII: the text's characters decoded
    kCharacters,    // characters of several bytes on both sides
};

}  // namespace

bool IsWildcardPattern(std::string_view pattern) {
    for (std::size_t p = pattern.find_first_of("*?["); p != std::string_view::npos;
         p = pattern.find_first_of("*?[", p + 1)) {
        if (pattern[p] != '[') return true;
        bool isSet = false;
        std::size_t q = p;
        SetMatches<true>(pattern, q, 0, isSet);
        if (isSet) return true;
    }
    return false;
}

Wildcard::Wildcard(std::string_view pattern) : pattern_(pattern), way_(kCharacters) {
    // No ASCII byte is part of a longer character, so a pattern of ASCII
    // literals and stars matches the same names byte by byte; and a pattern
    // of ASCII never needs its own members decoded. The common patterns thus
    // go as fast as a byte matcher.
    if (IsAscii(pattern)) {
        way_ = pattern.find_first_of("?[") == std::string_view::npos ? kBytes : kAsciiPattern;
    }
}

bool Wildcard::Matches(std::string_view text) const {
    switch (way_) {
        case kBytes:
            return Match<false, false>(pattern_, text);
        case kAsciiPattern:
            return Match<true, false>(pattern_, text);
        default:
            return Match<true, true>(pattern_, text);
    }
}

bool WildcardMatch(std::string_view pattern, std::string_view text) {
    return Wildcard(pattern).Matches(text);
}

}  // namespace tolvane
