#include "scan/exclusions.h"

namespace tolvane {

std::vector<std::string> PatternsFromText(std::string_view text) {
    std::vector<std::string> patterns;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        patterns.emplace_back(line);
    }
    return patterns;
}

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

bool HasWildcard(std::string_view pattern) {
    for (std::size_t p = 0; p < pattern.size(); ++p) {
        if (pattern[p] == '*' || pattern[p] == '?') return true;
        if (pattern[p] != '[') continue;
        // The matcher's own reading of the set says whether it closes.
        bool isSet = false;
        std::size_t q = p;
        SetMatches(pattern, q, 0, isSet);
        if (isSet) return true;
    }
    return false;
}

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

namespace {

// A path pattern's parts without the empty and `.` ones, joined by `/`.
std::string PathParts(std::string_view pattern, bool& dotDot) {
    std::string joined;
    dotDot = false;
    while (!pattern.empty()) {
        const std::size_t cut = pattern.find('/');
        const std::string_view part = pattern.substr(0, cut);
        pattern = cut == std::string_view::npos ? std::string_view() : pattern.substr(cut + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") dotDot = true;
        if (!joined.empty()) joined += '/';
        joined += part;
    }
    return joined;
}

}  // namespace

std::string PatternProblem(std::string_view pattern) {
    const std::string quoted = "\"" + std::string(pattern) + "\"";
    if (pattern.size() > 1 && pattern.back() == '/') pattern.remove_suffix(1);
    bool dotDot = pattern == "..";
    const bool root =
        pattern.empty() || pattern == "." ||
        (pattern.find('/') != std::string_view::npos && PathParts(pattern, dotDot).empty());
    if (dotDot) return quoted + " matches nothing: no path below ROOT goes through \"..\"";
    if (root) return quoted + " matches nothing: ROOT itself is never left out";
    return {};
}

Exclusions::Exclusions(const ExclusionRules& rules) : caches_(rules.cacheDirectories) {
    for (std::string_view pattern : rules.patterns) {
        if (pattern.size() > 1 && pattern.back() == '/') pattern.remove_suffix(1);
        if (pattern.find('/') == std::string_view::npos) {
            if (!pattern.empty()) namePatterns_.emplace_back(pattern);
            continue;
        }
        // A `/` before the end makes it a path below the root, `./sub` too.
        bool dotDot = false;
        std::string path = PathParts(pattern, dotDot);
        if (!path.empty() && !dotDot) pathPatterns_.push_back(std::move(path));
    }
}

bool Exclusions::Matches(std::string_view below, std::string_view name) const {
    for (const std::string& pattern : namePatterns_) {
        if (WildcardMatch(pattern, name)) return true;
    }
    if (pathPatterns_.empty()) return false;
    std::string path(below);
    if (!path.empty()) path += '/';
    path += name;
    for (const std::string& pattern : pathPatterns_) {
        if (WildcardMatch(pattern, path)) return true;
    }
    return false;
}

void Exclusions::MarkExcluded(std::string_view below, Listing& listing,
                              const std::function<bool(std::string_view)>& holdsCacheTag) const {
    for (std::size_t i = 0; i < listing.Size(); ++i) {
        const SearchEntry e = listing.At(i);
        bool out = Matches(below, e.name);
        if (!out && caches_) {
            // Types not known before the stat (file systems without d_type)
            // are asked too: the tag cannot be opened below a file.
            const bool mayBeDirectory =
                e.IsDirectory() || (e.attributes & ~attributes::kUnread) == 0;
            out = mayBeDirectory && holdsCacheTag(e.name);
        }
        if (out) listing.Exclude(i);
    }
}

}  // namespace tolvane
