// What --exclude, --exclude-from and --exclude-caches leave out of a walk:
// the wildcard itself, then a fixture tree walked through the sequential and
// the read-ahead source with a table of rules and what each leaves out.
#include "scan/exclusions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "scan/pattern_file.h"
#include "scan/posix_listing_source.h"
#include "scan/read_ahead_source.h"
#include "scan/size_walk.h"
#include "tests/fixture_tree.h"
#include "tests/recording_sink.h"
#include "text/wildcard.h"

namespace tolvane {
namespace {

TEST(Wildcard, MatchesAsDocumented) {
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    };
    const Case cases[] = {
        {"*.o", "main.o", true},
        {"*.o", "main.c", false},
        {"*.o", ".o", true},
        {"*", "", true},
        {"a*b*c", "axxbyybc", true},
        {"a*b*c", "axxbyybcd", false},
        {"?", "x", true},
        {"?", "", false},
        {"??", "x", false},
        {"[abc]x", "bx", true},
        {"[!abc]x", "bx", false},
        {"[^abc]x", "dx", true},
        {"[a-c]", "b", true},
        {"[a-c]", "d", false},
        {"[]]", "]", true},
        {"[!]]", "a", true},
        {"[ab", "[ab", true},  // an unclosed set is a plain bracket
        {"\\*", "*", true},
        {"\\*", "x", false},
        {"a\\?", "a?", true},
        // Characters of UTF-8: `?` takes one however many bytes it has, a
        // set holds characters and its ranges run over code points.
        {"caf?", "café", true},
        {"caf??", "café", false},
        {"caf[éè]", "cafè", true},
        {"caf[éè]", "cafe", false},
        {"[!é]x", "éx", false},
        {"[!é]x", "èx", true},
        {"[à-ÿ]", "é", true},
        {"[à-ÿ]", "Ā", false},
        {"[à-ÿ]", "a", false},
        {"[a-€]", "Ж", true},
        {"?", "€", true},
        {"?", "😀", true},
        {"??", "😀", false},
        {"é*é", "été", true},
        {"*é", "ééé", true},
        {"\\é", "é", true},
        {"[é", "[é", true},
        {"*/é?", "a/éЖ", true},
        // Bytes that are not UTF-8 each count as one character, equal only
        // to themselves, never to a part of a character.
        {"\xff*", "\xff\x01z", true},
        {"?", "\xff", true},
        {"??", "\xc0\xaf", true},       // an overlong `/`, no `/`: two bytes
        {"???", "\xed\xa0\x80", true},  // a surrogate: three bytes
        {"??x", "\xe2\x82x", true},     // a character cut short
        {"\xc3?", "é", false},          // a lone first byte
        {"*\xa9", "é", false},          // a lone last byte
        {"[\x80-\xff]", "\xff", true},
        {"[\x80-\xff]", "é", false},
        {"[é]", "\xe9", false},  // Latin-1, not UTF-8
        // In a path, `*` and `?` and sets stay within one directory's name.
        {"src/*", "src/a", true},
        {"src/*", "src/a/b", false},
        {"*/cache", "x/cache", true},
        {"*/cache", "x/y/cache", false},
        {"a?b", "a/b", false},
        {"a[/]b", "a/b", false},
        // Backtracking stays linear: no exponential blow-up on many stars.
        {"*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WildcardMatch(c.pattern, c.text), c.matches)
            << "pattern [" << c.pattern << "] text [" << c.text << "]";
    }
}

// A pattern that could leave nothing out is refused, not matched in vain.
TEST(Wildcard, PatternsThatCanMatchNothingAreRefused) {
    const struct {
        const char* pattern;
        const char* problem;  // empty: taken
    } cases[] = {
        {"*.o", ""},
        {"./sub", ""},
        {"sub/./one.c", ""},
        {"build/", ""},
        {"..", "\"..\" matches nothing: no path below ROOT goes through \"..\""},
        {"../x", "\"../x\" matches nothing: no path below ROOT goes through \"..\""},
        {"sub/../one.c",
         "\"sub/../one.c\" matches nothing: no path below ROOT goes through \"..\""},
        {".", "\".\" matches nothing: ROOT itself is never left out"},
        {"./", "\"./\" matches nothing: ROOT itself is never left out"},
        {"/", "\"/\" matches nothing: ROOT itself is never left out"},
        {"/./", "\"/./\" matches nothing: ROOT itself is never left out"},
    };
    for (const auto& c : cases) EXPECT_EQ(PatternProblem(c.pattern), c.problem) << c.pattern;
}

// A set that never closes is a plain "[": no wildcard in itself.
TEST(Wildcard, OnlyAClosedSetMakesAWildcard) {
    const struct {
        const char* pattern;
        bool wildcard;
    } cases[] = {
        {"plain", false}, {"[", false},   {"e[1", false}, {"[!", false},  {"a*", true},
        {"?", true},      {"[ab]", true}, {"x[]]", true}, {"e[1]", true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsWildcardPattern(c.pattern), c.wildcard) << c.pattern;
}

// A pattern file is read with bounds and refused, naming the line, when it
// is no text of patterns; a byte-order mark is no part of the first one.
TEST(Wildcard, PatternFileIsReadWithBounds) {
    testing::FixtureTree tree;
    const std::string path = tree.Path("patterns");
    const struct {
        std::string text;
        std::vector<std::string> patterns;
        std::string problem;
    } cases[] = {
        {"*.o\nbuild\n", {"*.o", "build"}, ""},
        {"\xEF\xBB\xBF*.o\r\n", {"*.o"}, ""},
        {"./sub\nsub/./one.c", {"./sub", "sub/./one.c"}, ""},
        {std::string("*.o\nbad") + '\0' + "name\n",
         {},
         "line 2: a NUL byte: this is a binary file, not a file of patterns"},
        {std::string(5, '\0'),
         {},
         "line 1: a NUL byte: this is a binary file, not a file of patterns"},
        {"ok\n" + std::string(4097, 'x') + "\n",
         {},
         "line 2: longer than 4,096 bytes: not a pattern"},
        {std::string(4096, 'x'), {std::string(4096, 'x')}, ""},
        {"# a comment\n../up\n",
         {},
         "line 2: \"../up\" matches nothing: no path below ROOT goes through \"..\""},
        {std::string(kPatternFileLimit + 1, '\n'),
         {},
         "larger than 16 MiB: not a file of patterns"},
    };
    for (const auto& c : cases) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(c.text.data(), 1, c.text.size(), f);
        std::fclose(f);
        f = std::fopen(path.c_str(), "rb");
        const PatternFile read = ReadPatternFile(f);
        std::fclose(f);
        EXPECT_EQ(read.patterns, c.patterns) << c.problem;
        EXPECT_EQ(read.problem, c.problem);
    }
}

TEST(Wildcard, PatternFileSkipsBlankAndCommentLines) {
    EXPECT_EQ(PatternsFromText("*.o\r\n\n# a comment\n  spaced \nlast"),
              (std::vector<std::string>{"*.o", "  spaced ", "last"}));
    EXPECT_TRUE(PatternsFromText("").empty());
    EXPECT_TRUE(PatternsFromText("\n\n#\n").empty());
}

// Every directory found and every file counted by a walk, as paths below
// the root, and what its listings left out.
struct Walked {
    std::set<std::string> seen;
    std::set<std::string> excluded;
    std::set<std::string> opened;  // directories the source opened
    std::uint64_t size = 0;
    std::uint64_t files = 0;
};

class ListingRecorder : public testing::RecordingSink {
  public:
    explicit ListingRecorder(std::string root) : root_(std::move(root)) {}
    void DirectoryFound(SlotNumber parentSlot, SlotNumber slot, std::string_view name,
                        std::string_view path) override {
        RecordingSink::DirectoryFound(parentSlot, slot, name, path);
        current_ = std::string(path.substr(std::min(path.size(), root_.size() + 1)));
    }
    void DirectoryListed(SlotNumber slot, const Listing& entries) override {
        if (slot == 1) current_.clear();
        const std::string prefix = current_.empty() ? "" : current_ + "/";
        for (const SearchEntry e : entries) result.seen.insert(prefix + std::string(e.name));
        for (std::size_t i = 0; i < entries.ExcludedCount(); ++i) {
            result.excluded.insert(prefix + std::string(entries.ExcludedName(i)));
        }
    }
    Walked result;

  private:
    std::string root_;
    std::string current_;
};

using SourceMaker = std::function<std::unique_ptr<ListingSource>(
    std::function<void(std::size_t, std::string_view)> beforeOpen)>;

Walked WalkWith(const SourceMaker& make, const std::string& root, const ExclusionRules& rules) {
    Walked walked;
    std::mutex mutex;
    auto source = make([&](std::size_t, std::string_view name) {
        std::lock_guard lock(mutex);
        walked.opened.insert(std::string(name));
    });
    const Exclusions exclusions(rules);
    if (!rules.Empty()) source->SetExclusions(&exclusions);
    SizeWalk walk(*source);
    walk.Begin(root);
    ListingRecorder sink(root);
    EXPECT_EQ(walk.Run(sink), WalkOutcome::kCompleted);
    sink.result.opened = walked.opened;
    sink.result.size = walk.RootSize();
    sink.result.files = walk.RootFiles();
    return sink.result;
}

const std::vector<std::pair<const char*, SourceMaker>>& Sources() {
    static const std::vector<std::pair<const char*, SourceMaker>> sources = {
        {"sequential",
         [](auto beforeOpen) {
             posix::SystemSourceOptions options;
             options.beforeOpen = beforeOpen;
             return posix::MakeSystemSource(options);
         }},
        {"read-ahead",
         [](auto beforeOpen) {
             ReadAheadLimits limits;
             limits.beforeOpen = beforeOpen;
             return MakeReadAheadSource(4, limits);
         }},
    };
    return sources;
}

TEST(Exclusions, EachRuleLeavesOutWhatItNames) {
    testing::FixtureTree tree;
    tree.File("top.o", 1);
    tree.File("keep.c", 2);
    tree.File("src/main.o", 3);
    tree.File("src/main.c", 4);
    tree.File("src/build/gen.c", 5);
    tree.File("src/lib/build/deep.c", 6);
    tree.File("build/out.bin", 7);
    tree.File("node_modules/x/y.js", 8);
    tree.File("docs/node_modules/z.js", 9);
    tree.File("cache/blob", 10);
    tree.File("notcache/blob", 11);
    tree.File("[odd]", 3);
    {
        std::FILE* f = std::fopen(tree.Path("cache/CACHEDIR.TAG").c_str(), "w");
        std::fputs("Signature: 8a477f597d28d172789f06886806bc55\n# made by a test\n", f);
        std::fclose(f);
        f = std::fopen(tree.Path("notcache/CACHEDIR.TAG").c_str(), "w");
        std::fputs("Signature: not the one\n", f);
        std::fclose(f);
    }
    tree.Dir("tagdir/CACHEDIR.TAG");  // a directory by the tag's name is no tag
    tree.Symlink("linked/CACHEDIR.TAG", tree.Path("cache/CACHEDIR.TAG"));  // nor a link to one

    struct Case {
        const char* name;
        ExclusionRules rules;
        std::set<std::string> excluded;  // as the listings set them apart
    };
    const std::vector<Case> cases = {
        {"nothing", {}, {}},
        {"a name at any depth", {{"*.o"}, false}, {"top.o", "src/main.o"}},
        {"a directory by name, with all below it",
         {{"build"}, false},
         {"build", "src/build", "src/lib/build"}},
        {"a path below the root", {{"src/build"}, false}, {"src/build"}},
        {"a leading / anchors at the root as a path does", {{"/build"}, false}, {"build"}},
        {"a trailing / is dropped",
         {{"node_modules/"}, false},
         {"node_modules", "docs/node_modules"}},
        {"a * in a path stays in one name", {{"*/node_modules"}, false}, {"docs/node_modules"}},
        {"a path pattern that names nothing", {{"src/nothing/*"}, false}, {}},
        // "." parts and doubled separators name what they would without.
        {"./ anchors at the root as / does", {{"./build"}, false}, {"build"}},
        {"a . part in a path", {{"src/./build"}, false}, {"src/build"}},
        {"doubled separators", {{"src//lib/./build/"}, false}, {"src/lib/build"}},
        {"escaped brackets", {{"\\[odd]"}, false}, {"[odd]"}},
        {"several patterns",
         {{"*.o", "build", "cache"}, false},
         {"top.o", "src/main.o", "build", "src/build", "src/lib/build", "cache"}},
        {"caches: only a regular file with the signature", {{}, true}, {"cache"}},
    };
    for (const auto& [sourceName, make] : Sources()) {
        const Walked all = WalkWith(make, tree.Root(), {});
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(sourceName) + ": " + c.name);
            const Walked w = WalkWith(make, tree.Root(), c.rules);
            EXPECT_EQ(w.excluded, c.excluded);
            // Nothing left out is seen, nor anything below it; all else is.
            std::set<std::string> expectSeen;
            for (const std::string& path : all.seen) {
                const bool below =
                    std::any_of(c.excluded.begin(), c.excluded.end(), [&](const std::string& out) {
                        return path == out || path.starts_with(out + "/");
                    });
                if (!below) expectSeen.insert(path);
            }
            EXPECT_EQ(w.seen, expectSeen);
            // A directory left out was never opened.
            for (const std::string& out : c.excluded) {
                const std::string name = out.substr(out.rfind('/') + 1);
                const bool sameNameKept =
                    std::any_of(w.seen.begin(), w.seen.end(), [&](const std::string& path) {
                        return path.substr(path.rfind('/') + 1) == name;
                    });
                if (!sameNameKept) EXPECT_EQ(w.opened.count(name), 0u) << out;
            }
        }
    }
}

TEST(Exclusions, WhatIsLeftOutCountsNothing) {
    testing::FixtureTree tree;
    tree.File("a/big", 1000000);
    tree.File("a/small", 10);
    tree.File("b/c/d", 500);
    tree.File("e", 7);
    for (const auto& [sourceName, make] : Sources()) {
        SCOPED_TRACE(sourceName);
        Walked w = WalkWith(make, tree.Root(), {{"big", "c"}, false});
        EXPECT_EQ(w.size, 17u);
        EXPECT_EQ(w.files, 2u);
        w = WalkWith(make, tree.Root(), {{"b"}, false});
        EXPECT_EQ(w.size, 1000017u);
        EXPECT_EQ(w.files, 3u);
    }
}

}  // namespace
}  // namespace tolvane
