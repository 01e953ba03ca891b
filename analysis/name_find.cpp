#include "analysis/name_find.h"

#include <algorithm>

namespace tolvane {

namespace {

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Folded(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = Fold(c);
    return out;
}

// A bracket set at `p` (just after its "["): whether `c` is in it, and
// where the pattern goes on. An unclosed "[" is a plain character.
bool InSet(std::string_view pattern, std::size_t& p, char c, bool& isSet) {
    std::size_t q = p;
    bool negate = false;
    if (q < pattern.size() && (pattern[q] == '!' || pattern[q] == '^')) {
        negate = true;
        ++q;
    }
    bool found = false;
    bool first = true;
    while (q < pattern.size() && (pattern[q] != ']' || first)) {
        first = false;
        const char lo = pattern[q];
        if (q + 2 < pattern.size() && pattern[q + 1] == '-' && pattern[q + 2] != ']') {
            const char hi = pattern[q + 2];
            if (static_cast<unsigned char>(c) >= static_cast<unsigned char>(lo) &&
                static_cast<unsigned char>(c) <= static_cast<unsigned char>(hi)) {
                found = true;
            }
            q += 3;
        } else {
            if (c == lo) found = true;
            ++q;
        }
    }
    if (q >= pattern.size()) {
        isSet = false;
        return c == '[';
    }
    isSet = true;
    p = q + 1;
    return found != negate;
}

}  // namespace

NamePattern::NamePattern(std::string_view pattern, bool matchCase)
    : pattern_(matchCase ? std::string(pattern) : Folded(pattern)),
      wildcard_(pattern.find_first_of("*?[") != std::string_view::npos),
      matchCase_(matchCase) {}

bool NamePattern::Matches(std::string_view name) const {
    if (wildcard_) return MatchesWildcard(name);
    if (pattern_.empty()) return true;
    if (matchCase_) return name.find(pattern_) != std::string_view::npos;
    const auto equal = [](char a, char b) { return Fold(a) == b; };
    return std::search(name.begin(), name.end(), pattern_.begin(), pattern_.end(), equal) !=
           name.end();
}

bool NamePattern::MatchesWildcard(std::string_view name) const {
    const std::string_view pat = pattern_;
    std::size_t p = 0, n = 0;
    // The last `*` seen and the name position it was tried at: on a
    // mismatch the star takes one more character. Linear in the common
    // case, and never worse than the name times the pattern.
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        const char c = matchCase_ ? name[n] : Fold(name[n]);
        if (p < pat.size() && pat[p] == '*') {
            starP = ++p;
            starN = n;
            continue;
        }
        if (p < pat.size()) {
            if (pat[p] == '?') {
                ++p;
                ++n;
                continue;
            }
            if (pat[p] == '[') {
                std::size_t q = p + 1;
                bool isSet = false;
                if (InSet(pat, q, c, isSet)) {
                    p = isSet ? q : p + 1;
                    ++n;
                    continue;
                }
            } else if (pat[p] == c) {
                ++p;
                ++n;
                continue;
            }
        }
        if (starP == std::string_view::npos) return false;
        p = starP;
        n = ++starN;
    }
    while (p < pat.size() && pat[p] == '*') ++p;
    return p == pat.size();
}

std::vector<FoundName> FindNames(const FileScope& scope, const NamePattern& pattern) {
    std::vector<FoundName> found;
    const FileStore& store = scope.store;
    const DirIndex end = scope.top == 0 ? static_cast<DirIndex>(store.DirectoryCount())
                                        : store.SubtreeEnd(scope.top);
    for (DirIndex d = scope.top; d < end; ++d) {
        if (d != scope.top && pattern.Matches(store.DirectoryName(d))) {
            found.push_back({true, d, 0});
        }
        const FileIndex first = store.FirstFile(d);
        for (FileIndex f = first, last = first + store.FilesIn(d); f < last; ++f) {
            if (pattern.Matches(store.FileName(f))) found.push_back({false, d, f});
        }
    }
    return found;
}

}  // namespace tolvane
