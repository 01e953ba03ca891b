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

Exclusions::Exclusions(const ExclusionRules& rules, std::string_view root)
    : given_(rules.patterns),
      caches_(rules.cacheDirectories),
      hits_(std::make_unique<std::atomic<std::uint64_t>[]>(rules.patterns.size())) {
    std::string rootPrefix(root);
    if (!rootPrefix.empty() && rootPrefix.back() != '/') rootPrefix += '/';
    for (std::size_t i = 0; i < given_.size(); ++i) {
        std::string_view pattern = given_[i];
        if (pattern.size() > 1 && pattern.back() == '/') pattern.remove_suffix(1);
        if (rootPrefix.size() > 1 && pattern.size() > rootPrefix.size() &&
            pattern.starts_with(rootPrefix)) {
            pattern.remove_prefix(rootPrefix.size() - 1);  // keeps the '/' that anchors it
        }
        if (pattern.empty()) continue;
        if (pattern.find('/') == std::string_view::npos) {
            namePatterns_.push_back({std::string(pattern), i});
        } else {
            if (pattern.front() == '/') pattern.remove_prefix(1);
            pathPatterns_.push_back({std::string(pattern), i});
        }
    }
}

bool Exclusions::MatchesAny(const std::vector<Pattern>& patterns, std::string_view text) const {
    for (const Pattern& pattern : patterns) {
        if (WildcardMatch(pattern.text, text)) {
            hits_[pattern.given].fetch_add(1, std::memory_order_relaxed);
            return true;
        }
    }
    return false;
}

bool Exclusions::Matches(std::string_view below, std::string_view name) const {
    if (MatchesAny(namePatterns_, name)) return true;
    if (pathPatterns_.empty()) return false;
    std::string path(below);
    if (!path.empty()) path += '/';
    path += name;
    return MatchesAny(pathPatterns_, path);
}

std::vector<std::string> Exclusions::Unmatched() const {
    std::vector<std::string> unmatched;
    for (std::size_t i = 0; i < given_.size(); ++i) {
        if (hits_[i].load(std::memory_order_relaxed) == 0) unmatched.push_back(given_[i]);
    }
    return unmatched;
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
