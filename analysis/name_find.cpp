/*
 * NamePattern folds the pattern once unless matching case, then chooses per name: a plain search,
 * an ASCII search folding the name on the fly, or a fold of the name into a per-thread buffer
 * before a wildcard or text match. NameSearch walks the scope's directories in index order from
 * its top, matching each directory's name (the top excepted) and then its files' names, and stops
 * only between directories. FindNames runs a search to its end in one step.
 */
#include "analysis/name_find.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "text/case_fold.h"
#include "text/wildcard.h"

namespace tolvane {

namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string Folded(std::string_view text) {
    std::string out(text);
    FoldCase(out);
    return out;
}

}  // namespace

// wildcard_ is judged on the unfolded pattern, and matcher_ is built from pattern_, which works
// because pattern_ is declared before it.
NamePattern::NamePattern(std::string_view pattern, bool matchCase)
    : pattern_(matchCase ? std::string(pattern) : Folded(pattern)),
      wildcard_(IsWildcardPattern(pattern)),
      matchCase_(matchCase),
      asciiPattern_(IsAscii(pattern)),
      matcher_(pattern_) {}

bool NamePattern::Matches(std::string_view name) const {
    // An empty text pattern matches every name.
    if (!wildcard_ && pattern_.empty()) return true;
    if (matchCase_) {
        return wildcard_ ? matcher_.Matches(name) : name.find(pattern_) != std::string_view::npos;
    }
    // A pattern of ASCII alone can only meet the name's ASCII bytes: folding
    // keeps every other byte at 0x80 or above. Those patterns, by far the
    // most common, skip the full fold of every name.
    if (asciiPattern_ && !wildcard_) {
        // Only the name's byte needs folding; pattern_ was folded at construction.
        const auto equal = [](char a, char b) { return FoldAscii(a) == b; };
        return std::search(name.begin(), name.end(), pattern_.begin(), pattern_.end(), equal) !=
               name.end();
    }
    // The folded name in a buffer each thread keeps, so a million names cost
    // no allocation each.
    thread_local std::string folded;
    folded.assign(name);
    // For an ASCII pattern, even a wildcard one, folding ASCII alone is enough, for the same
    // reason as above.
    if (asciiPattern_) {
        for (char& c : folded) c = FoldAscii(c);
    } else {
        FoldCase(folded);
    }
    if (wildcard_) return matcher_.Matches(folded);
    return std::string_view(folded).find(pattern_) != std::string_view::npos;
}

NameSearch::NameSearch(const FileScope& scope, NamePattern pattern)
    : store_(scope.store),
      pattern_(std::move(pattern)),
      top_(scope.top),
      next_(scope.top),
      end_(scope.top == 0 ? static_cast<DirIndex>(scope.store.DirectoryCount())
                          : scope.store.SubtreeEnd(scope.top)) {}

// A directory and each of its files count as one name each, and a directory is never split, so a
// step may overshoot: with names 10, a directory of 50 files looks at 51.
bool NameSearch::Step(std::uint64_t names, std::vector<FoundName>& found) {
    std::uint64_t looked = 0;
    for (; next_ < end_ && looked < names; ++next_) {
        const DirIndex d = next_;
        if (d != top_ && pattern_.Matches(store_.DirectoryName(d))) found.push_back({true, d, 0});
        const FileIndex first = store_.FirstFile(d);
        const FileIndex last = first + store_.FilesIn(d);
        for (FileIndex f = first; f < last; ++f) {
            if (pattern_.Matches(store_.FileName(f))) found.push_back({false, d, f});
        }
        looked += 1 + (last - first);
    }
    return next_ < end_;
}

std::vector<FoundName> FindNames(const FileScope& scope, const NamePattern& pattern) {
    std::vector<FoundName> found;
    NameSearch search(scope, pattern);
    // One step with the largest budget covers the whole scope.
    while (search.Step(UINT64_MAX, found)) {
    }
    return found;
}

}  // namespace tolvane
