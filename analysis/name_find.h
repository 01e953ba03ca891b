// Finding files and directories by name: a text the name contains, or a
// wildcard pattern the whole name matches, as the walk's exclusions match
// names (`*` any run of characters, `?` one, `[abc]`, `[a-z]` and `[!abc]`
// one of a set or not, `\` before a character takes it as it is). Letters
// match in either case unless asked otherwise (A to Z, and the Latin, Greek
// and Cyrillic letters text/case_fold.h folds); other bytes match
// themselves.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "analysis/file_scope.h"
#include "text/wildcard.h"

namespace tolvane {

class NamePattern {
  public:
    // A pattern with `*`, `?` or a set `[...]` is a wildcard pattern; any
    // other (an unclosed `[` included) is a text to look for.
    explicit NamePattern(std::string_view pattern, bool matchCase = false);
    bool Matches(std::string_view name) const;
    bool IsWildcard() const { return wildcard_; }

  private:
    std::string pattern_;  // folded unless matching case
    bool wildcard_;
    bool matchCase_;
    bool asciiPattern_;
    Wildcard matcher_;  // of pattern_
};

struct FoundName {
    bool directory = false;
    DirIndex dir = 0;  // the directory found, or the one holding the file
    FileIndex file = 0;
};

// Every directory (the scope's top excepted) and file in the scope whose
// name matches, each directory before its files and the directories below
// it, in the order the walk found them.
std::vector<FoundName> FindNames(const FileScope& scope, const NamePattern& pattern);

// The same search in steps, for a caller that shows results as they come and
// may give up between steps: each Step looks at about `names` names (whole
// directories) and appends what matched to `found`, in FindNames' order.
class NameSearch {
  public:
    NameSearch(const FileScope& scope, NamePattern pattern);
    // False once every name in the scope has been looked at.
    bool Step(std::uint64_t names, std::vector<FoundName>& found);
    bool Done() const { return next_ >= end_; }

  private:
    const FileStore& store_;
    NamePattern pattern_;
    DirIndex top_;
    DirIndex next_;
    DirIndex end_;
};

}  // namespace tolvane
