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
        if (!path.empty() && !dotDot) pathPatterns_.emplace_back(path);
    }
}

bool Exclusions::Matches(std::string_view below, std::string_view name) const {
    for (const Wildcard& pattern : namePatterns_) {
        if (pattern.Matches(name)) return true;
    }
    if (pathPatterns_.empty()) return false;
    std::string path(below);
    if (!path.empty()) path += '/';
    path += name;
    for (const Wildcard& pattern : pathPatterns_) {
        if (pattern.Matches(path)) return true;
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
