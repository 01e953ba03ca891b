#include "analysis/name_find.h"

#include <algorithm>

#include "scan/exclusions.h"

namespace tolvane {

namespace {

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Folded(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = Fold(c);
    return out;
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
    if (matchCase_) return WildcardMatch(pattern_, name);
    // The folded name in a buffer each thread keeps, so a million names
    // cost no allocation each.
    thread_local std::string folded;
    folded.assign(name);
    for (char& c : folded) c = Fold(c);
    return WildcardMatch(pattern_, folded);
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
