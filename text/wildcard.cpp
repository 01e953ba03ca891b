#include "text/wildcard.h"

#include <cstddef>

namespace tolvane {

namespace {

// Matches a `[...]` set starting at pattern[p] against byte `c`; sets `p` past
// the set. A `[` without its `]` is a plain `[`.
bool SetMatches(std::string_view pattern, std::size_t& p, unsigned char c, bool& isSet) {
    std::size_t i = p + 1;
    bool negate = false;
    if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) {
        negate = true;
        ++i;
    }
    bool found = false;
    bool first = true;
    for (; i < pattern.size() && (first || pattern[i] != ']'); first = false) {
        unsigned char lo = static_cast<unsigned char>(pattern[i]);
        if (lo == '\\' && i + 1 < pattern.size()) lo = static_cast<unsigned char>(pattern[++i]);
        unsigned char hi = lo;
        if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
            hi = static_cast<unsigned char>(pattern[i + 2]);
            if (hi == '\\' && i + 3 < pattern.size())
                hi = static_cast<unsigned char>(pattern[++i + 2]);
            i += 2;
        }
        if (lo <= c && c <= hi) found = true;
        ++i;
    }
    if (i >= pattern.size()) {
        isSet = false;
        return false;
    }
    isSet = true;
    p = i + 1;
    return found != negate && c != '/';
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view text) {
    // Iterative, backing up to the last `*` on a mismatch: linear in practice,
    // never exponential, whatever the pattern.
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
                    ++t;
                    advanced = true;
                }
            } else if (pc == '[') {
                bool isSet = false;
                std::size_t q = p;
                if (SetMatches(pattern, q, static_cast<unsigned char>(text[t]), isSet)) {
                    p = q;
                    ++t;
                    advanced = true;
                } else if (!isSet && text[t] == '[') {
                    ++p;
                    ++t;
                    advanced = true;
                }
            } else {
                const std::size_t literal = pc == '\\' && p + 1 < pattern.size() ? p + 1 : p;
                if (pattern[literal] == text[t]) {
                    p = literal + 1;
                    ++t;
                    advanced = true;
                }
            }
        }
        if (advanced) continue;
        // Let the last `*` take one more byte, never a `/`.
        if (starP == std::string_view::npos || text[starT] == '/') return false;
        p = starP;
        t = ++starT;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace tolvane
