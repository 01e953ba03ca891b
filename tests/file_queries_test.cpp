// The questions asked of a run's files (largest, types, ages, names found)
// against known answers on a small tree whose sizes and modification times
// the test sets, walked as the window and the command line walk it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/age_chart.h"
#include "analysis/file_change.h"
#include "analysis/largest_files.h"
#include "analysis/name_find.h"
#include "analysis/query_text.h"
#include "analysis/time_ordered_files.h"
#include "analysis/type_table.h"
#include "map/file_types.h"
#include "map/map_tree.h"
#include "run/walk_run.h"
#include "tests/fixture_tree.h"
#include "tests/quiet_host.h"
#include "text/case_fold.h"

namespace tolvane {
namespace {

using testing::FixtureTree;

FileTime Utc(int year, int month, int day, int hour = 12) {
    return MonthStart(year, month, TimeZone::kUtc) + (day - 1) * 86400 + hour * 3600;
}

// The run's "now" for the age chart.
const FileTime kNow = Utc(2026, 12, 13);

void SetTime(const std::string& path, FileTime t) {
    const timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Runs the walk as the window does, into a tree and a file store.
struct StoringHost : testing::QuietHost {
    StoringHost() { files = &store; }
    FileStore store;
};

void Walk(StoringHost& host, const std::string& root) {
    host.settings.rootDirectory = root;
    host.settings.showSummary = false;
    WalkRun run(host);
    ASSERT_EQ(run.Run(), RunOutcome::kCompleted) << host.messages;
}

// Found in this order (names in byte order): README; docs: notes.TXT,
// report.pdf; docs/old: letter.txt, scan.PDF; media: Photo2.JPG, clip.mp4,
// photo.jpg.
class FileQueries : public ::testing::Test {
  protected:
    void SetUp() override {
        const struct {
            const char* path;
            std::uint64_t size;
            FileTime modified;
        } files[] = {
            {"README", 100, Utc(2020, 2, 29)},
            {"docs/notes.TXT", 300, Utc(2026, 11, 2)},
            {"docs/report.pdf", 5000, Utc(2024, 3, 10)},
            {"docs/old/letter.txt", 1200, Utc(2019, 6, 1)},
            {"docs/old/scan.PDF", 8000, Utc(2019, 7, 15)},
            // The last second of 2025 and the first of 2026.
            {"media/clip.mp4", 20000, Utc(2026, 1, 1, 0) - 1},
            {"media/photo.jpg", 3000, Utc(2026, 1, 1, 0)},
            {"media/Photo2.JPG", 3000, Utc(2026, 12, 1)},
        };
        for (const auto& f : files) SetTime(tree_.File(f.path, f.size), f.modified);
        Walk(host_, tree_.Root());
    }

    FileScope Run() const { return {host_.store, 0, Measure::kLength}; }
    FileScope Below(std::string_view rel) const {
        const FileStore& s = host_.store;
        for (DirIndex d = 0; d < s.DirectoryCount(); ++d) {
            if (s.Path(d) == tree_.Path(rel)) return {s, d, Measure::kLength};
        }
        ADD_FAILURE() << "no directory " << rel;
        return Run();
    }
    std::vector<std::string> Names(const std::vector<FileRef>& files) const {
        std::vector<std::string> names;
        for (FileRef f : files) names.emplace_back(host_.store.FileName(f.file));
        return names;
    }
    std::vector<std::string> Names(const std::vector<FoundName>& found) const {
        std::vector<std::string> names;
        for (const FoundName& n : found) {
            names.emplace_back(n.directory ? std::string(host_.store.DirectoryName(n.dir)) + "/"
                                           : std::string(host_.store.FileName(n.file)));
        }
        return names;
    }

    FixtureTree tree_;
    StoringHost host_;
};

using NameList = std::vector<std::string>;

TEST_F(FileQueries, LargestFilesOfTheRunAndOfSubtrees) {
    const struct {
        const char* scope;  // "" for the whole run
        std::size_t count;
        NameList largest;
    } cases[] = {
        // Equal sizes keep the walk's order: Photo2.JPG was found first.
        {"", 5, {"clip.mp4", "scan.PDF", "report.pdf", "Photo2.JPG", "photo.jpg"}},
        {"",
         100,
         {"clip.mp4", "scan.PDF", "report.pdf", "Photo2.JPG", "photo.jpg", "letter.txt",
          "notes.TXT", "README"}},
        {"", 0, {}},
        {"docs", 3, {"scan.PDF", "report.pdf", "letter.txt"}},
        {"docs/old", 5, {"scan.PDF", "letter.txt"}},
        {"media", 1, {"clip.mp4"}},
    };
    for (const auto& c : cases) {
        const FileScope scope = *c.scope ? Below(c.scope) : Run();
        EXPECT_EQ(Names(LargestFiles(scope, c.count)), c.largest)
            << "scope '" << c.scope << "', " << c.count;
    }
    const FileScope run = Run();
    EXPECT_EQ(LargestFilesText(run, LargestFiles(run, 2)),
              "19.5 KiB  " + tree_.Path("media/clip.mp4") + "\n" + "7.81 KiB  " +
                  tree_.Path("docs/old/scan.PDF") + "\n");
}

TEST_F(FileQueries, TypesTableOfTheRunAndOfASubtree) {
    const FileStore& s = host_.store;
    struct Row {
        std::string type;
        std::uint64_t total, files;
        std::string largest;
        bool operator==(const Row&) const = default;
    };
    auto rows = [&](const FileScope& scope) {
        std::vector<Row> out;
        for (const TypeRow& r : TypesOf(scope).rows) {
            out.push_back(
                {s.TypeName(r.type), r.total, r.files, std::string(s.FileName(r.largest.file))});
        }
        return out;
    };
    EXPECT_EQ(rows(Run()), (std::vector<Row>{{"mp4", 20000, 1, "clip.mp4"},
                                             {"pdf", 13000, 2, "scan.PDF"},
                                             {"jpg", 6000, 2, "Photo2.JPG"},
                                             {"txt", 1500, 2, "letter.txt"},
                                             {"", 100, 1, "README"}}));
    EXPECT_EQ(rows(Below("media")),
              (std::vector<Row>{{"mp4", 20000, 1, "clip.mp4"}, {"jpg", 6000, 2, "Photo2.JPG"}}));
    EXPECT_EQ(TypesOf(Run()).total, 40600u);

    // The shares and the column layout as --types prints them.
    const std::string r = tree_.Root();
    EXPECT_EQ(TypeTableText(Run(), TypesOf(Run())),
              ".mp4            19.5 KiB  49.3%  1  " + r + "/media/clip.mp4\n" +
                  ".pdf            12.7 KiB  32.0%  2  " + r + "/docs/old/scan.PDF\n" +
                  ".jpg            5.86 KiB  14.8%  2  " + r + "/media/Photo2.JPG\n" +
                  ".txt            1.46 KiB   3.7%  2  " + r + "/docs/old/letter.txt\n" +
                  "(no extension)     100 B   0.2%  1  " + r + "/README\n");
}

TEST_F(FileQueries, AgeBarsByYearAndByMonthWithTheirLargestFiles) {
    const AgeChart chart = AgesOf(Run(), kNow, TimeZone::kUtc);
    std::vector<std::string> years;
    for (const AgeBar& b : chart.years)
        years.push_back(std::to_string(b.year) + " " + std::to_string(b.total) + "/" +
                        std::to_string(b.files));
    EXPECT_EQ(years, (NameList{"2019 9200/2", "2020 100/1", "2021 0/0", "2022 0/0", "2023 0/0",
                               "2024 5000/1", "2025 20000/1", "2026 6300/3"}));
    std::vector<std::string> months;
    for (const AgeBar& b : chart.months) {
        if (b.files > 0)
            months.push_back(std::to_string(b.year) + "-" + std::to_string(b.month) + " " +
                             std::to_string(b.total));
    }
    // The last second of 2025 is not in the last twelve months; the first
    // of 2026 is.
    EXPECT_EQ(months, (NameList{"2026-1 3000", "2026-11 300", "2026-12 3000"}));
    ASSERT_EQ(chart.months.size(), 12u);
    EXPECT_EQ(chart.months.front().month, 1);
    EXPECT_EQ(chart.total, 40600u);
    EXPECT_EQ(chart.unknown.files, 0u);

    // A bar's largest files, and a subtree's own chart, which still reaches
    // this year.
    FileFilter of2019;
    of2019.anyTime = false;
    of2019.period = chart.years.front().period;
    EXPECT_EQ(Names(LargestFiles(Run(), 10, of2019)), (NameList{"scan.PDF", "letter.txt"}));
    const AgeChart docs = AgesOf(Below("docs"), kNow, TimeZone::kUtc);
    ASSERT_EQ(docs.years.size(), 8u);
    EXPECT_EQ(docs.years[0].total, 9200u);
    EXPECT_EQ(docs.years[5].total, 5000u);
    EXPECT_EQ(docs.years[7].total, 300u);
    EXPECT_EQ(docs.total, 14500u);
}

TEST_F(FileQueries, NewestAndOldestFilesOfTheRunAndOfSubtrees) {
    FileFilter jpg;
    jpg.anyType = false;
    jpg.type = host_.store.FileType(LargestFiles(Below("media"), 3).back().file);
    const struct {
        const char* scope;  // "" for the whole run
        TimeOrder order;
        std::size_t count;
        FileFilter filter;
        NameList files;
    } cases[] = {
        {"", TimeOrder::kNewest, 3, {}, {"Photo2.JPG", "notes.TXT", "photo.jpg"}},
        {"", TimeOrder::kOldest, 2, {}, {"letter.txt", "scan.PDF"}},
        {"",
         TimeOrder::kNewest,
         100,
         {},
         {"Photo2.JPG", "notes.TXT", "photo.jpg", "clip.mp4", "report.pdf", "README", "scan.PDF",
          "letter.txt"}},
        {"", TimeOrder::kNewest, 0, {}, {}},
        {"", TimeOrder::kOldest, 5, jpg, {"photo.jpg", "Photo2.JPG"}},
        {"docs", TimeOrder::kNewest, 2, {}, {"notes.TXT", "report.pdf"}},
        {"docs/old", TimeOrder::kOldest, 5, {}, {"letter.txt", "scan.PDF"}},
        // The last second of 2025 is older than the first of 2026.
        {"media", TimeOrder::kOldest, 1, {}, {"clip.mp4"}},
    };
    for (const auto& c : cases) {
        const FileScope scope = *c.scope ? Below(c.scope) : Run();
        EXPECT_EQ(Names(FilesByTime(scope, c.count, c.order, c.filter)), c.files)
            << "scope '" << c.scope << "', " << c.count
            << (c.order == TimeOrder::kNewest ? " newest" : " oldest");
    }
    // The second newest file is among the smallest: a list of the largest,
    // ordered by time, does not hold it.
    const NameList largest = Names(LargestFiles(Run(), 5));
    EXPECT_EQ(std::count(largest.begin(), largest.end(), "notes.TXT"), 0);
}

TEST(FilesByTime, EqualTimesInTheStoresOrderAndUnknownTimesLeftOut) {
    FileStore store;
    store.Reset("/r");
    const struct {
        const char* name;
        FileTime modified;
    } files[] = {
        {"a", 500}, {"b", kUnknownTime}, {"c", 700}, {"d", 500}, {"e", 700}, {"f", kUnknownTime},
    };
    for (const auto& f : files) store.AddFile(1, f.name, 10, 10, 0, f.modified);
    const FileScope run{store};
    auto names = [&](const std::vector<FileRef>& refs) {
        std::string out;
        for (FileRef r : refs) out += store.FileName(r.file);
        return out;
    };
    EXPECT_EQ(names(FilesByTime(run, 10, TimeOrder::kNewest)), "cead");
    EXPECT_EQ(names(FilesByTime(run, 10, TimeOrder::kOldest)), "adce");
    EXPECT_EQ(names(FilesByTime(run, 3, TimeOrder::kNewest)), "cea");
    EXPECT_EQ(names(FilesByTime(run, 1, TimeOrder::kOldest)), "a");
    std::uint64_t unknown = 99;
    FilesByTime(run, 2, TimeOrder::kNewest, {}, &unknown);
    EXPECT_EQ(unknown, 2u);  // said, so a list shorter than asked is explained
    FileFilter fromFiveHundred;
    fromFiveHundred.anyTime = false;
    fromFiveHundred.period = {500, 600};
    FilesByTime(run, 2, TimeOrder::kNewest, fromFiveHundred, &unknown);
    EXPECT_EQ(unknown, 0u);
}

// Compared with a run taken at the first second of 2026 that did not hold
// docs/old: its files are new whatever their times; elsewhere a file
// modified at or after that second changed since.
TEST_F(FileQueries, WhatChangedSinceAComparedRunByFileTypeAndPeriod) {
    const FileStore& s = host_.store;
    FileChange change;
    change.since = Utc(2026, 1, 1, 0);
    change.newDirectory.assign(s.DirectoryCount(), false);
    change.newDirectory[Below("docs/old").top] = true;

    std::vector<std::string> kinds;
    Run().ForEachFile([&](DirIndex d, FileIndex f) {
        const char* kind[] = {"", "modified", "new"};
        const auto k = static_cast<std::size_t>(change.Of(s, d, f));
        kinds.push_back(std::string(s.FileName(f)) + (k ? " " : "") + kind[k]);
    });
    EXPECT_EQ(kinds,
              (NameList{"README", "notes.TXT modified", "report.pdf", "letter.txt new",
                        "scan.PDF new", "Photo2.JPG modified", "clip.mp4", "photo.jpg modified"}));

    std::vector<std::string> types;
    const TypeTable table = TypesOf(Run(), &change);
    for (const TypeRow& r : table.rows)
        types.push_back(s.TypeName(r.type) + " " + std::to_string(r.added) + "/" +
                        std::to_string(r.addedFiles));
    EXPECT_EQ(types, (NameList{"mp4 0/0", "pdf 8000/1", "jpg 6000/2", "txt 1500/2", " 0/0"}));
    EXPECT_EQ(table.added, 15500u);
    EXPECT_EQ(TypesOf(Run()).added, 0u);  // without a comparison, nothing is added

    const AgeChart chart = AgesOf(Run(), kNow, TimeZone::kUtc, &change);
    std::vector<std::string> periods;
    for (const AgeBar& b : chart.years)
        if (b.added) periods.push_back(std::to_string(b.year) + " " + std::to_string(b.added));
    for (const AgeBar& b : chart.months) {
        if (b.added)
            periods.push_back(std::to_string(b.year) + "-" + std::to_string(b.month) + " " +
                              std::to_string(b.added) + "/" + std::to_string(b.addedFiles));
    }
    EXPECT_EQ(periods, (NameList{"2019 9200", "2026 6300", "2026-1 3000/1", "2026-11 300/1",
                                 "2026-12 3000/1"}));
    EXPECT_EQ(chart.added, 15500u);

    // A compared run of unknown time: only the new directory's files count.
    change.since = kUnknownTime;
    EXPECT_EQ(TypesOf(Run(), &change).added, 9200u);
    change.newDirectory.assign(s.DirectoryCount(), false);
    EXPECT_EQ(AgesOf(Run(), kNow, TimeZone::kUtc, &change).added, 0u);
}

TEST_F(FileQueries, FindByTextAndByWildcard) {
    const struct {
        const char* pattern;
        bool matchCase;
        const char* scope;
        NameList found;
    } cases[] = {
        {"photo", false, "", {"Photo2.JPG", "photo.jpg"}},
        {"PDF", false, "", {"report.pdf", "scan.PDF"}},
        {"PDF", true, "", {"scan.PDF"}},
        {"readme", false, "", {"README"}},
        // A directory comes before its own files and the directories below.
        {"o", false, "", {"docs/", "notes.TXT", "report.pdf", "old/", "Photo2.JPG", "photo.jpg"}},
        {"*.pdf", false, "", {"report.pdf", "scan.PDF"}},
        {"p*.jpg", false, "", {"Photo2.JPG", "photo.jpg"}},
        {"photo?.jpg", false, "", {"Photo2.JPG"}},
        {"[a-m]*", false, "", {"docs/", "letter.txt", "media/", "clip.mp4"}},
        {"[!a-m]*.txt", false, "", {"notes.TXT"}},
        {"*", false, "docs/old", {"letter.txt", "scan.PDF"}},
        {"o", false, "docs", {"notes.TXT", "report.pdf", "old/"}},
        {"nothing", false, "", {}},
    };
    for (const auto& c : cases) {
        const FileScope scope = *c.scope ? Below(c.scope) : Run();
        EXPECT_EQ(Names(FindNames(scope, NamePattern(c.pattern, c.matchCase))), c.found)
            << c.pattern << " in '" << c.scope << "'";
        // In steps of a name or two at a time, the same answer in the same order.
        NameSearch search(scope, NamePattern(c.pattern, c.matchCase));
        std::vector<FoundName> stepped;
        int steps = 0;
        while (search.Step(1, stepped)) ++steps;
        EXPECT_TRUE(search.Done());
        EXPECT_EQ(Names(stepped), c.found) << c.pattern << " in steps";
        if (!*c.scope) EXPECT_GE(steps, 3) << c.pattern;  // a directory at a time
    }
    // A directory's size is everything below it; its path ends in "/".
    const FileScope run = Run();
    EXPECT_EQ(FoundNamesText(run, FindNames(run, NamePattern("old"))),
              "8.98 KiB  " + tree_.Path("docs/old") + "/\n");
}

TEST(NamePattern, WildcardsMatchTheWholeName) {
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*", "", true},
        {"*", "anything", true},
        {"?", "", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"*.tar.gz", "x.tar.gz", true},
        {"*.tar.gz", "x.tar.gz.part", false},
        {"[ab]?", "bz", true},
        {"[^ab]?", "bz", false},
        {"[]x]", "]", true},
        {"[z-a]", "m", false},
        {"a[", "a[", true},  // an unclosed set is a plain "["
        // ... and, no wildcard left, the pattern a text to look for.
        {"[", "a[b", true},
        {"e[1", "file[1].txt", true},
        {"e[1", "file1", false},
        {"e[1", "e1", false},
        {"e[1]", "e1", true},
        {"*[0-9]", "log9", true},
        {"*[0-9]", "log", false},
        {"***a", "ba", true},
        {"FILE*", "file.TXT", true},
        {"a\\*", "a*", true},  // a backslash takes the star as it is
        {"a\\*", "ab", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NamePattern(c.pattern).Matches(c.name), c.matches)
            << c.pattern << " ~ " << c.name;
    }
    EXPECT_TRUE(NamePattern("a*").IsWildcard());
    EXPECT_FALSE(NamePattern("a.b").IsWildcard());
    EXPECT_TRUE(NamePattern("[ab]").IsWildcard());
    EXPECT_FALSE(NamePattern("[").IsWildcard());
    EXPECT_FALSE(NamePattern("e[1").IsWildcard());
}

// Without Match case, letters of either case find each other in the Latin,
// Greek and Cyrillic alphabets too; bytes that are no such letter (another
// script, a name that is not UTF-8) only themselves.
TEST(NamePattern, FoldsTheCaseOfLettersBeyondAToZ) {
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"ÉTÉ", "photos-été.jpg", true},
        {"été", "PHOTOS-ÉTÉ.JPG", true},
        {"straße", "STRAßE", true},    // ß has no capital of one letter
        {"łódź", "ŁÓDŹ-2020", true},   // Latin Extended-A, capital odd
        {"ÿ", "Ÿ", true},              // the one capital outside its block
        {"ΣΟΦΊΑ", "σοφία.txt", true},  // Greek, an accented capital
        {"Σ", "λόγος", true},          // the final sigma
        {"ПАПКА", "моя папка", true},  // Cyrillic
        {"ЁЛКА", "ёлка", true},
        {"ґанок", "ҐАНОК", true},         // Ukrainian, in the paired block
        {"*.ФОТО", "снимок.фото", true},  // a wildcard folds the same way
        {"*.JPG", "ФОТО.jpg", true},      // a pattern of ASCII, a name not
        // A wildcard takes characters, folded, not bytes.
        {"[É]t?", "été", true},
        {"caf?", "CAFÉ", true},
        {"caf??", "CAFÉ", false},
        {"CAF[ÉÈ]", "café", true},
        {"?????", "ПАПКА", true},
        {"[а-я]*", "Папка", true},
        {"[!É]*", "été", false},
        {"OTO", "ФОТО-photo", true},
        {"×", "÷", false},  // signs, not letters
        {"é", "e", false},  // folding keeps the accents
        {"i", "İ", false},  // dotted capital I: another length
        {"\xc3", "\xe3", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NamePattern(c.pattern).Matches(c.name), c.matches)
            << c.pattern << " ~ " << c.name;
    }
    EXPECT_FALSE(NamePattern("ÉTÉ", true).Matches("été")) << "Match case";
    // Bytes that are not UTF-8 stay as they are, and nothing past the name is read.
    for (const std::string name :
         {std::string("\xc3"), std::string("A\xc3"), std::string("\xc3\x41"),
          std::string("\xff\xfe"
                      "B")}) {
        std::string folded = name;
        FoldCase(folded);
        std::string ascii = name;
        for (char& ch : ascii) ch = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch;
        EXPECT_EQ(folded, ascii);
    }
}

TEST_F(FileQueries, DirectoriesKnowTheirNewestFileAndCountsBelow) {
    const DirectoryTree& t = host_.tree;
    ASSERT_EQ(t.Size(), 4u);  // the root, docs, docs/old, media, as found
    const struct {
        NodeId node;
        FileTime newest;
        std::uint32_t subdirectories;
        std::uint64_t files;
    } cases[] = {
        {0, Utc(2026, 12, 1), 3, 8},
        {1, Utc(2026, 11, 2), 1, 4},
        {2, Utc(2019, 7, 15), 0, 2},
        {3, Utc(2026, 12, 1), 0, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(t.Newest(c.node), c.newest) << t.Name(c.node);
        EXPECT_EQ(t.Subdirectories(c.node), c.subdirectories) << t.Name(c.node);
        EXPECT_EQ(t.Descendants(c.node), c.subdirectories) << t.Name(c.node);
        EXPECT_EQ(t.Files(c.node), c.files) << t.Name(c.node);
    }

    // Walking media again after its newest file went: the newest above it
    // falls back to the next newest, which lies in another branch.
    ASSERT_EQ(unlink(tree_.Path("media/Photo2.JPG").c_str()), 0);
    tree_.Dir("media/new");
    StoringHost again;
    Walk(again, tree_.Path("media"));
    host_.tree.ReplaceSubtree(3, again.tree);
    EXPECT_EQ(t.Newest(0), Utc(2026, 11, 2));
    EXPECT_EQ(t.Subdirectories(0), 4u);
    EXPECT_EQ(t.Files(0), 7u);
}

TEST(FileStore, KeepsTimesSpaceAndMarksBesideEachOther) {
    const FileTime kLimit = FileTime{1} << 47;
    const struct {
        FileTime given, kept;
    } times[] = {
        {kUnknownTime, kUnknownTime},
        {-315619200, -315619200},  // 1960
        {0, 0},
        {1765000000, 1765000000},
        {INT64_MAX, kLimit - 1},
        {-kLimit, -kLimit + 1},  // the one value that would read as unknown
    };
    FileStore store;
    store.Reset("/r");
    std::uint64_t n = 0;
    for (const auto& t : times) {
        store.AddFile(1, "f" + std::to_string(n) + ".Dat", 1000 + n, 4096 * n,
                      static_cast<std::uint8_t>(n), t.given);
        ++n;
    }
    for (FileIndex f = 0; f < n; ++f) {
        EXPECT_EQ(store.FileModified(f), times[f].kept) << f;
        EXPECT_EQ(store.FileSize(f), 1000 + f);
        EXPECT_EQ(store.FileAllocated(f), 4096 * f);
        EXPECT_EQ(store.FileShown(f, Measure::kAllocated), 4096 * f);
        EXPECT_EQ(store.FileMarks(f), f);
        EXPECT_EQ(store.FileName(f), "f" + std::to_string(f) + ".Dat");
        EXPECT_EQ(store.TypeName(store.FileType(f)), "dat");
    }
    // Spaces and names of every width the records hold, and beyond them.
    const struct {
        std::uint64_t size, allocated;
        std::size_t nameLength;
        FileTime modified;
    } files[] = {
        {0, 0, 1, 1765000000},
        {1000, 1000, 254, 1765000000},                // space is the length
        {1000, 1536, 255, kUnknownTime},              // three blocks
        {1000, 1000 + 100, 300, 0},                   // no number of blocks
        {1ull << 50, (1ull << 41) + 512, 70000, -1},  // past 32 bits of blocks
        {UINT64_MAX, UINT64_MAX, 2, 0xfffffffe},      // the first time past 2105
        {5, 512ull * 0xffffffffu, 3, 0xfffffffd},     // the largest that fit
    };
    FileStore wide;
    wide.Reset(std::string(2u << 20, 'r'));  // a root path longer than a page
    wide.DirectoryFound(1, 2, std::string(1000, 'd'));
    for (const auto& f : files) {
        wide.AddFile(2, std::string(f.nameLength, 'n'), f.size, f.allocated,
                     file_marks::kHardLinked, f.modified);
    }
    EXPECT_EQ(wide.DirectoryName(0).size(), 2u << 20);
    EXPECT_EQ(wide.DirectoryName(1), std::string(1000, 'd'));
    for (FileIndex f = 0; f < std::size(files); ++f) {
        EXPECT_EQ(wide.FileSize(f), files[f].size) << f;
        EXPECT_EQ(wide.FileAllocated(f), files[f].allocated) << f;
        EXPECT_EQ(wide.FileModified(f), files[f].modified) << f;
        EXPECT_EQ(wide.FileName(f), std::string(files[f].nameLength, 'n')) << f;
        EXPECT_EQ(wide.FileMarks(f), file_marks::kHardLinked) << f;
    }
    // The unknown time has its own bar and is in no year.
    const AgeChart chart = AgesOf({store, 0, Measure::kLength}, kNow, TimeZone::kUtc);
    EXPECT_EQ(chart.unknown.files, 1u);
    EXPECT_EQ(chart.unknown.total, 1000u);
    std::uint64_t inYears = 0;
    for (const AgeBar& b : chart.years) inYears += b.files;
    EXPECT_EQ(inYears, n - 1);
    EXPECT_EQ(chart.years.front().year, 2026 - 100);  // older ones are in the first bar
    EXPECT_EQ(chart.years.back().year, 2026 + 100);
}

TEST(FileQueriesOfAScan, TimesComeFromTheScanWhereItHasThem) {
    FixtureTree t;
    const std::string scan = t.Path("scan.json");
    std::ofstream(scan) << R"([1,2,{"progname":"ncdu"},
[{"name":"/s"},{"name":"a","asize":10,"mtime":1700000000},
 [{"name":"d"},{"name":"b","asize":20,"mtime":1600000000},{"name":"c","asize":5}],
 [{"name":"e"},{"name":"f","asize":1}]]])";
    StoringHost host;
    host.settings.scanFile = scan;
    Walk(host, "");
    const DirectoryTree& tree = host.tree;
    ASSERT_EQ(tree.Size(), 3u);
    EXPECT_EQ(tree.Newest(0), 1700000000);
    EXPECT_EQ(tree.Newest(1), 1600000000);
    EXPECT_EQ(tree.Newest(2), kUnknownTime);
    EXPECT_EQ(tree.Subdirectories(0), 2u);
    // The files keep them too.
    std::vector<std::string> times;
    for (FileIndex f = 0; f < host.store.FileCount(); ++f) {
        times.push_back(std::string(host.store.FileName(f)) + " " +
                        std::to_string(host.store.FileModified(f)));
    }
    std::sort(times.begin(), times.end());
    EXPECT_EQ(times, (NameList{"a 1700000000", "b 1600000000", "c " + std::to_string(kUnknownTime),
                               "f " + std::to_string(kUnknownTime)}));
}

// Counting links once, every question over the files counts a file with
// several names once, as the tree does (under the name the walk met first);
// the other names are still listed with their size. The same from a walk of
// the disk and from a scan read back.
TEST(FileQueriesOfLinks, CountAFileOfSeveralNamesOnceAsTheTreeDoes) {
    FixtureTree t;
    t.File("a/x.dat", 1000);
    t.File("b/z.txt", 10);
    ASSERT_EQ(link(t.Path("a/x.dat").c_str(), t.Path("a/y.bin").c_str()), 0);
    ASSERT_EQ(link(t.Path("a/x.dat").c_str(), t.Path("b/x-again.dat").c_str()), 0);
    FixtureTree elsewhere;  // the scan, outside the tree walked
    const std::string scan = elsewhere.Path("scan.json");
    std::ofstream(scan) << R"([1,2,{"progname":"ncdu"},
[{"name":"/s","dev":1},
 [{"name":"a"},{"name":"x.dat","asize":1000,"ino":7,"nlink":3},
  {"name":"y.bin","asize":1000,"ino":7,"nlink":3}],
 [{"name":"b"},{"name":"x-again.dat","asize":1000,"ino":7,"nlink":3},
  {"name":"z.txt","asize":10}]]])";
    const struct {
        const char* label;
        bool fromScan;
        bool once;
        std::uint64_t total;
        bool note = false;  // later names noted, counted all the same (the browser's c)
    } rows[] = {
        {"walk, every name", false, false, 3010},
        {"walk, links once", false, true, 1010},
        {"scan, every name", true, false, 3010},
        {"scan, links once", true, true, 1010},
        {"walk, every name, later names noted", false, false, 3010, true},
    };
    for (const auto& row : rows) {
        StoringHost host;
        host.settings.countLinksOnce = row.once;
        host.settings.noteLinks = row.note;
        if (row.fromScan) host.settings.scanFile = scan;
        Walk(host, row.fromScan ? "" : t.Root());
        const FileStore& store = host.store;
        ASSERT_EQ(host.tree.Bytes(0), row.total) << row.label;
        EXPECT_EQ(TypesOf({store}).total, row.total) << row.label;
        EXPECT_EQ(AgesOf({store}, kNow, TimeZone::kUtc).total, row.total) << row.label;
        EXPECT_EQ(DirectoryTotals(store, Measure::kLength)[0], row.total) << row.label;
        EXPECT_EQ(map::MapTree(store).Bytes(0), row.total) << row.label;
        std::uint64_t legend = 0, legendFiles = 0;
        const map::FileTypes types(store);
        for (const map::TypeTotal& type : types.Ranked()) {
            legend += type.bytes;
            legendFiles += type.files;
        }
        EXPECT_EQ(legend, row.total) << row.label;
        EXPECT_EQ(legendFiles, row.once ? 2u : 4u) << row.label;
        EXPECT_EQ(types.Files(), legendFiles) << row.label << ": the legend's \"in N files\"";
        // Every name is still there with its size; the later ones are marked.
        ASSERT_EQ(store.FileCount(), 4u) << row.label;
        std::vector<std::string> marked, noted;
        for (FileIndex f = 0; f < store.FileCount(); ++f) {
            EXPECT_EQ(store.FileSize(f), store.FileName(f) == "z.txt" ? 10u : 1000u);
            if (store.CountedBefore(f)) marked.emplace_back(store.FileName(f));
            if (store.FileMarks(f) & file_marks::kNamedBefore)
                noted.emplace_back(store.FileName(f));
        }
        std::sort(marked.begin(), marked.end());
        std::sort(noted.begin(), noted.end());
        EXPECT_EQ(marked, row.once ? (NameList{"x-again.dat", "y.bin"}) : NameList{}) << row.label;
        EXPECT_EQ(noted, row.note ? (NameList{"x-again.dat", "y.bin"}) : NameList{}) << row.label;
    }
}

}  // namespace
}  // namespace tolvane
