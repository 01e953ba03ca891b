/*
 * Turns the user's exclusion rules into matchers and applies them to each directory listing as its
 * names are read. The constructor splits the given patterns into name patterns (no `/`) and path
 * patterns below the root, and gives no matcher to a pattern that can match nothing. MarkExcluded
 * asks Matches, then the cache-tag check, for each entry, and marks the ones left out. Every match
 * is counted per given pattern in atomic counters shared with copies, which Unmatched reads.
 */
#include "scan/exclusions.h"

namespace tolvane {

std::vector<std::string> PatternsFromText(std::string_view text) {
    std::vector<std::string> patterns;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // With no newline left, the rest is the last line and `text` becomes empty, which ends the
        // loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        patterns.emplace_back(line);
    }
    return patterns;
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
        // A `..` part is still joined, so the result is not empty; callers go by `dotDot` to
        // reject it.
        if (part == "..") dotDot = true;
        if (!joined.empty()) joined += '/';
        joined += part;
    }
    return joined;
}

}  // namespace

std::string PatternProblem(std::string_view pattern) {
    const std::string quoted = "\"" + std::string(pattern) + "\"";
    // A lone "/" keeps its slash so it reaches the root check below: "/" has a `/` and PathParts
    // gives "", so it is the root.
    if (pattern.size() > 1 && pattern.back() == '/') pattern.remove_suffix(1);
    // Only a bare ".." is caught here; PathParts sets it for a `..` part of a pattern with a `/`,
    // e.g. "a/../b".
    bool dotDot = pattern == "..";
    const bool root =
        pattern.empty() || pattern == "." ||
        (pattern.find('/') != std::string_view::npos && PathParts(pattern, dotDot).empty());
    if (dotDot) return quoted + " matches nothing: no path below ROOT goes through \"..\"";
    if (root) return quoted + " matches nothing: ROOT itself is never left out";
    return {};
}

Exclusions::Exclusions(const ExclusionRules& rules, std::string_view root)
    : given_(rules.patterns),
      caches_(rules.cacheDirectories),
      hits_(new std::atomic<std::uint64_t>[rules.patterns.size()]()) {
    std::string rootPrefix(root);
    if (!rootPrefix.empty() && rootPrefix.back() != '/') rootPrefix += '/';
    for (std::size_t i = 0; i < given_.size(); ++i) {
        std::string_view pattern = given_[i];
        if (pattern.size() > 1 && pattern.back() == '/') pattern.remove_suffix(1);
        // An absolute path below the root names that path.
        if (rootPrefix.size() > 1 && pattern.size() > rootPrefix.size() &&
            pattern.starts_with(rootPrefix)) {
            // Root "/usr" and "/usr/share/doc" give "/share/doc", which then becomes the path
            // pattern "share/doc". A root of "/" is skipped, since every absolute path starts with
            // it.
            pattern.remove_prefix(rootPrefix.size() - 1);  // keeps the '/' that anchors it
        }
        // An empty pattern gets no matcher, so it never counts a hit and Unmatched lists it.
        if (pattern.empty()) continue;
        if (pattern.find('/') == std::string_view::npos) {
            namePatterns_.push_back({Wildcard(pattern), i});
            continue;
        }
        // A `/` before the end makes it a path below the root, `./sub` too.
        bool dotDot = false;
        std::string path = PathParts(pattern, dotDot);
        // A pattern naming the root or going through `..` gets no matcher and stays in Unmatched.
        if (!path.empty() && !dotDot) pathPatterns_.push_back({Wildcard(path), i});
    }
}

bool Exclusions::MatchesAny(const std::vector<Pattern>& patterns, std::string_view text) const {
    for (const Pattern& pattern : patterns) {
        if (pattern.wildcard.Matches(text)) {
            // Only the first matching pattern is counted; a later one that also matches gets no
            // hit.
            hits_[pattern.given].fetch_add(1, std::memory_order_relaxed);
            return true;
        }
    }
    return false;
}

bool Exclusions::Matches(std::string_view below, std::string_view name) const {
    // The path is built only when a name pattern missed and path patterns exist: below "src", name
    // "a.o" gives "src/a.o"; at the root it is just "a.o".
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
