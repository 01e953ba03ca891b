// What a walk leaves out: entries whose name, or whose path below the walk's
// root, matches a wildcard pattern, and directories tagged as caches. An
// entry left out is neither stat'ed nor, for a directory, opened: the source
// that reads a listing asks the exclusions before it sizes the entries and
// keeps those left out apart (Listing::Excluded), so the walk, its sinks and
// the read-ahead never see them as entries.
//
// The protocol between a source and the exclusions (directory_search.h):
// ListingSource::SetExclusions is called before the first Read and the
// exclusions outlive every Read; a source calls MarkExcluded on each
// directory's names right after reading them, on whichever thread read them
// (the exclusions are only read, never changed, while a walk runs, but for
// the count of each pattern's matches, which is atomic).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "scan/listing.h"
#include "text/wildcard.h"

namespace tolvane {

// The signature line a valid CACHEDIR.TAG begins with (the Cache Directory
// Tagging convention that backup tools honour, bford.info/cachedir).
inline constexpr std::string_view kCacheTagName = "CACHEDIR.TAG";
inline constexpr std::string_view kCacheTagSignature =
    "Signature: 8a477f597d28d172789f06886806bc55";

// What the user asked to leave out, as given.
struct ExclusionRules {
    // Wildcards (text/wildcard.h). A pattern without a `/` matches the name
    // of an entry at any depth; one with a `/` matches the entry's path below
    // the root (a leading `/` anchors nothing more, a trailing one is
    // dropped; `.` parts and doubled `/` are dropped, so `./sub` and
    // `sub/./one.c` name `sub` and `sub/one.c` below the root), where `*` and
    // `?` never match `/`.
    std::vector<std::string> patterns;
    // Leaves out every directory that holds a CACHEDIR.TAG beginning with
    // kCacheTagSignature.
    bool cacheDirectories = false;

    bool Empty() const { return patterns.empty() && !cacheDirectories; }
    bool operator==(const ExclusionRules&) const = default;
};

// Patterns from a file's text, one a line: empty lines and lines starting
// with `#` are skipped, a CR before the LF dropped.
std::vector<std::string> PatternsFromText(std::string_view text);

// Why `pattern` could never leave anything out (a `..` part: nothing below
// the root is reached through one; nothing but `.` and `/`: the root itself,
// which is never left out), so it must be refused rather than match nothing
// in silence; empty for a pattern that can match.
std::string PatternProblem(std::string_view pattern);

class Exclusions {
  public:
    // `root` is the walk's root: a pattern that starts with it and a
    // separator names a path below it ("/usr/share/doc" walking /usr is
    // "share/doc"), as du's and ncdu's users write them.
    explicit Exclusions(const ExclusionRules& rules, std::string_view root = {});

    bool Any() const { return !namePatterns_.empty() || !pathPatterns_.empty() || caches_; }
    // Whether MarkExcluded needs the directory's path below the root; when
    // not, sources spare themselves making it.
    bool NeedsPaths() const { return !pathPatterns_.empty(); }
    bool ExcludesCaches() const { return caches_; }

    // Whether the entry `name` of the directory at `below` (its path below
    // the root, `/`-separated, empty for the root) matches a pattern.
    bool Matches(std::string_view below, std::string_view name) const;

    // Marks the entries of `listing` that are left out, right after its
    // names were read and before they are sized (Listing::Exclude), so they
    // are not stat'ed, not descended and set apart by Listing::Finish.
    // `holdsCacheTag(name)` is asked, when caches are left out, for each
    // entry that is or may be a directory: whether it holds a valid tag.
    void MarkExcluded(std::string_view below, Listing& listing,
                      const std::function<bool(std::string_view name)>& holdsCacheTag) const;

    // The patterns, as given, that have left nothing out so far: a typing
    // error or a path outside the root excludes nothing, silently.
    std::vector<std::string> Unmatched() const;

  private:
    struct Pattern {
        Wildcard wildcard;  // as matched
        std::size_t given;  // its index in the rules
    };
    bool MatchesAny(const std::vector<Pattern>& patterns, std::string_view text) const;

    std::vector<std::string> given_;
    std::vector<Pattern> namePatterns_;
    std::vector<Pattern> pathPatterns_;
    bool caches_ = false;
    // Matches of each given pattern; counted by the reading threads. Shared
    // with copies: a listing source reads with a copy of its own (its readers
    // may outlive the run), whose matches still count here.
    std::shared_ptr<std::atomic<std::uint64_t>[]> hits_;
};

// Whether `start` (the first bytes of a CACHEDIR.TAG) make it valid.
inline bool IsCacheTag(std::string_view start) {
    return start.substr(0, kCacheTagSignature.size()) == kCacheTagSignature;
}

// The path below the root of the directory `name` whose parent is `parent`,
// for sources that keep their directories as a chain of records, each with
// `parent` (null for the root) and `name` (the root's is its path, so it is
// left out). Without recursion: a chain may be deeper than any stack.
template <class Record>
std::string PathBelowRoot(const Record* parent, std::string_view name) {
    if (parent == nullptr) return {};
    std::vector<std::string_view> names{name};
    // The records' parent links may point to a base of Record.
    for (const std::remove_pointer_t<decltype(parent->parent)>* r = parent;
         r != nullptr && r->parent != nullptr; r = r->parent) {
        names.push_back(r->name);
    }
    std::string below;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!below.empty()) below += '/';
        below += *it;
    }
    return below;
}

}  // namespace tolvane
