// tolvane-scan's handling of its arguments: reading them against the option
// table, checking how they combine, turning ROOT into an absolute path, and
// telling whether two output paths are one file.
#include "cli/command_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "cli/arguments.h"
#include "cli/cli_host.h"
#include "fixture_tree.h"

namespace tolvane {
namespace {

using testing::FixtureTree;

// Runs `body` with `dir` as the working directory, and goes back after.
template <typename Body>
void InDirectory(const std::string& dir, Body body) {
    // Calling getcwd with a null buffer and size 0 allocates a buffer for the path, which is why
    // std::free is called at the end. An ASSERT failure here returns only from this helper, not
    // from the calling test.
    char* old = getcwd(nullptr, 0);
    ASSERT_NE(old, nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    body();
    // Goes back to the saved directory so later tests resolve relative paths against the directory
    // the run began in.
    ASSERT_EQ(chdir(old), 0);
    std::free(old);
}

// The usage error of a command line: from reading it, else from how its
// parts combine; empty when it is good.
std::string ProblemOf(const std::vector<std::string>& argv) {
    // Reading errors come first, so a bad option is reported even when the options that came
    // before it combine well.
    const cli::ParsedArguments parsed = cli::ParseArguments(argv);
    if (!parsed.problem.empty()) return parsed.problem;
    // --help and --version skip the combination check, which is why "--version /r /s" passes even
    // though it has two ROOTs.
    if (parsed.args.help || parsed.args.version) return {};
    return cli::CombinationProblem(parsed.args);
}

// Each row gives an argv and the exact message ProblemOf must return for it. Only the first
// problem found is expected, so each row is built to trip exactly one rule.
TEST(Arguments, RefusesWhatDoesNotReadOrGoTogether) {
    FixtureTree t;
    // A real path inside the fixture tree, so that rows comparing outputs can spell the same file
    // differently, such as t.Root() + "/./out.csv", and still be found equal.
    const std::string csv = t.Path("out.csv");
    struct Case {
        std::vector<std::string> argv;
        std::string problem;  // empty: accepted
    };
    const Case cases[] = {
        {{"/r"}, ""},
        {{}, "no ROOT given"},
        {{"--bogus", "/r"}, "unknown option --bogus"},
        {{"/r", "/s"}, "only one ROOT can be walked"},
        {{"--", "-odd"}, ""},
        {{"--", "-odd", "--"}, "only one ROOT can be walked"},
        {{"-"}, ""},  // a directory named "-"
        {{"--unit", "GB", "/r"}, "--unit needs MB, KB or B"},
        {{"--unit"}, "--unit needs MB, KB or B"},
        // A value never starts with "-": "--csv --tree" is not a file --tree.
        {{"--csv", "--tree", "/r"}, "--csv needs a file name"},
        {{"--threads", "0", "/r"}, "--threads needs a number from 1 to 256"},
        {{"--threads", "257", "/r"}, "--threads needs a number from 1 to 256"},
        {{"--threads", "4x", "/r"}, "--threads needs a number from 1 to 256"},
        {{"--threads", "256", "/r"}, ""},
        {{"--top", "-1", "--compare", csv, "/r"}, "--top needs a number from 1 to 1000000"},
        {{"--top", "5", "/r"}, "--top needs --compare or --diff"},
        {{"--map", "", "/r"}, "--map needs a file name"},
        {{"--map-size", "10x10", "--map", "m.png", "/r"},
         "--map-size needs WIDTHxHEIGHT, each from 16 to 16384"},
        {{"--map-size", "20x20", "/r"}, "--map-size needs --map"},
        {{"--diff", "a.csv"}, "--diff needs two data files, the older first"},
        {{"--diff", "a.csv", "b.csv", "--top", "3", "--unit", "KB"}, ""},
        {{"--diff", "a.csv", "b.csv", "/r"}, "--diff takes only --unit and --top"},
        {{"--diff", "a.csv", "b.csv", "--threads", "2"}, "--diff takes only --unit and --top"},
        {{"--diff", "a.csv", "b.csv", "--list", "/r"}, "--diff takes only --unit and --top"},
        {{"--list", "/r", "--unsorted", "--threads", "2"}, ""},
        {{"--list", "/r", "/s"}, "--list takes no ROOT"},
        {{"--list", "/r", "--csv", csv}, "--list takes only --unsorted and --threads"},
        {{"--from", "s.json", "/r"}, "--from takes no ROOT"},
        {{"--browse"}, ""},  // the working directory
        {{"--browse", "/r", "--disk-usage", "--threads", "2", "--count-links-once"}, ""},
        {{"--browse", "--from", "s.json"}, ""},
        {{"--browse", "--from", "s.json", "/r"}, "--from takes no ROOT"},
        {{"--browse", "--csv", csv, "/r"},
         "--browse takes only --threads, --disk-usage, --count-links-once, --exclude, "
         "--exclude-from, --exclude-caches, --from and --history-db"},
        {{"--browse", "/r", "--history-db", "h.sqlite"}, ""},  // H compares with its runs
        {{"--browse", "--list", "/r"}, "--list takes only --unsorted and --threads"},
        {{"--from", "s.json", "--export", "e.json"}, "--from and --export do not go together"},
        {{"--exclude-caches", "--from", "s.json"},
         "--exclude, --exclude-from and --exclude-caches need a walk, not --from"},
        {{"--exclude-from", "/no/such/patterns", "/r"},
         "--exclude-from needs a file of patterns that can be read"},
        {{"--exclude", "*.o", "--list", "/r"}, "--list takes only --unsorted and --threads"},
        {{"--exclude", "./src", "/r"}, ""},
        {{"--exclude", "src/../lib", "/r"},
         "--exclude needs a pattern that can match (no .. part, not ROOT)"},
        {{"--exclude", "./", "/r"},
         "--exclude needs a pattern that can match (no .. part, not ROOT)"},
        {{"--exclude", "*.o", "--exclude", "*.a", "/r"}, ""},
        // An output given twice would silently lose the first.
        {{"--csv", "a.csv", "--csv", "b.csv", "/r"}, "--csv given twice (the first would be lost)"},
        {{"--report", "a", "--csv", "c", "--report", "b", "/r"},
         "--report given twice (the first would be lost)"},
        {{"--find", "a", "--find", "b", "/r"}, "--find given twice (the first would be lost)"},
        {{"--tree", "--tree", "/r"}, ""},
        // A picture on standard output takes it whole.
        {{"--map", "-", "/r"}, ""},
        {{"--map", "-", "--tree", "/r"}, "--map - needs standard output for itself"},
        {{"--map", "-", "--largest", "3", "/r"}, "--map - needs standard output for itself"},
        {{"--map", "-", "--csv", "-", "/r"}, "--map needs a file of its own"},
        {{"--map", t.Path("m.png"), "--export", t.Path("m.png"), "/r"},
         "--map needs a file of its own"},
        {{"--csv", csv, "--report", t.Root() + "/./out.csv", "/r"},
         "--csv, --report, --export and --from need different files"},
        {{"--csv", csv, "--map", csv, "/r"}, "--map needs a file of its own"},
        {{"--report", t.Path("r.txt"), "--map", t.Path("r.txt"), "/r"},
         "--map needs a file of its own"},
        // --name=VALUE for every option with a value; a switch takes none.
        {{"--unit=KB", "--threads=2", "/r"}, ""},
        {{"--unit=GB", "/r"}, "--unit needs MB, KB or B"},
        {{"--tree=yes", "/r"}, "--tree takes no value"},
        {{"--bogus=1", "/r"}, "unknown option --bogus"},
        {{"--diff=a.csv", "b.csv"}, ""},
        {{"--diff=a.csv"}, "--diff needs two data files, the older first"},
        {{"-0", "--largest", "3", "/r"}, ""},
        {{"--null", "--list", "/r"}, "--list takes only --unsorted and --threads"},
        {{"--older-than", "3q", "--largest", "1", "/r"},
         "--older-than needs an age: 30d, 2w, 6m, 2y or a date YYYY-MM-DD"},
        {{"--newer-than=2024-13-01", "/r"},
         "--newer-than needs an age: 30d, 2w, 6m, 2y or a date YYYY-MM-DD"},
        {{"--older-than", "2y", "/r"}, ""},
        {{"--older-than", "30d", "--csv", csv, "/r"},
         "--older-than and --newer-than need --largest, --find or the default output"},
        // --help answers whatever follows, but not what came before.
        {{"--help", "--bogus"}, ""},
        {{"--bogus", "--help"}, "unknown option --bogus"},
        {{"-h"}, ""},
        {{"--version", "/r", "/s"}, ""},
    };
    // Joins the arguments with a leading space, so a failing row names its command line, for
    // example " --threads 0 /r".
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.argv) line += " " + a;
        EXPECT_EQ(ProblemOf(c.argv), c.problem) << line;
    }
}

// Each row pairs a command line that must read without a problem with a predicate on the stored
// Arguments. Captureless lambdas convert to the plain function pointer in Case.
TEST(Arguments, StoreWhatTheyAskFor) {
    struct Case {
        std::vector<std::string> argv;
        bool (*holds)(const cli::Arguments&);
    };
    const Case cases[] = {
        {{"--unit", "KB", "--csv", "x.csv", "--tree", "/r"},
         [](const cli::Arguments& a) {
             // With --csv x.csv, both writeDataFile and dataFilePath are set. Naming any output
             // such as --tree turns DefaultOutput off.
             const RunSettings& s = a.options.settings;
             return s.unit == UnitChoice::kKB && s.writeDataFile && s.dataFilePath == "x.csv" &&
                    a.options.printTree && a.root == "/r" && a.mode == cli::kWalkMode &&
                    !a.DefaultOutput();
         }},
        {{"/r"},
         [](const cli::Arguments& a) {
             // A bare ROOT selects the default output, with no summary and a sorted tree.
             return a.DefaultOutput() && !a.options.settings.showSummary &&
                    a.options.settings.sortedTree;
         }},
        // Counting options and --unit give no output of their own.
        {{"--unit", "MB", "--disk-usage", "--count-links-once", "--threads", "3", "/r"},
         [](const cli::Arguments& a) {
             // --disk-usage is stored as Measure::kAllocated, and "3" is read into threads; none
             // of these counting options counts as an output.
             const RunSettings& s = a.options.settings;
             return a.DefaultOutput() && s.measure == Measure::kAllocated && s.countLinksOnce &&
                    s.threads == 3 && s.unit == UnitChoice::kMB;
         }},
        {{"--summary", "--unsorted", "/r"},
         [](const cli::Arguments& a) {
             // --summary is an output, so DefaultOutput is off. --unsorted clears both the tree
             // order and the file-list order.
             const RunSettings& s = a.options.settings;
             return !a.DefaultOutput() && s.showSummary && !s.sortedTree && !s.sortFileList;
         }},
        {{"--compare", "old.csv", "--top", "7", "/r"},
         [](const cli::Arguments& a) {
             return a.options.comparePath == "old.csv" && a.options.top == 7;
         }},
        {{"--diff", "a.csv", "b.csv"},
         [](const cli::Arguments& a) {
             // diffFiles keeps command-line order, so index 0 is the older file.
             return a.mode == cli::kDiffMode && a.diffFiles.size() == 2 &&
                    a.diffFiles[0] == "a.csv" && a.diffFiles[1] == "b.csv";
         }},
        {{"--list", "d"},
         [](const cli::Arguments& a) {
             // In list mode, the directory is stored as listDirectory rather than as ROOT.
             return a.mode == cli::kListMode && a.options.listDirectory == "d";
         }},
        {{"--map", "m.png", "--map-size", "640x480", "/r"},
         [](const cli::Arguments& a) {
             // "640x480" is split at the 'x' into width 640 and height 480.
             return a.options.map.path == "m.png" && a.options.map.width == 640 &&
                    a.options.map.height == 480;
         }},
        // A value after "=" may start with "-", or be empty.
        {{"--exclude=-x*", "--find=x", "-0", "/r"},
         [](const cli::Arguments& a) {
             // The text after "=" is taken whole, so "-x*" becomes a pattern rather than being
             // read as an option. -0 sets nullRecords, and Given reports which options appeared.
             return a.options.settings.exclusions.patterns == std::vector<std::string>{"-x*"} &&
                    a.options.nullRecords && a.Given("--find");
         }},
        {{"--from", "s.json.gz", "--export", "-", "--", "--tree"},
         [](const cli::Arguments& a) {
             // Once "--" is seen, "--tree" is ROOT and not a switch, so printTree stays false.
             // --from with --export is refused only by CombinationProblem, which this test does
             // not call.
             return a.options.settings.scanFile == "s.json.gz" && a.root == "--tree" &&
                    !a.options.printTree;
         }},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.argv) line += " " + a;
        // Only parsing is checked here; rows may hold combinations that CombinationProblem would
        // refuse.
        const cli::ParsedArguments parsed = cli::ParseArguments(c.argv);
        EXPECT_EQ(parsed.problem, "") << line;
        EXPECT_TRUE(c.holds(parsed.args)) << line;
    }
}

// Every row is reachable and named in --help.
TEST(Arguments, UsageNamesEveryOption) {
    // Each option-table row must appear in the usage text as its name indented by two spaces, and
    // must have an apply handler. A row missing either could never be reached or would go
    // undocumented.
    const std::string usage = cli::UsageText();
    for (const cli::OptionSpec& o : cli::OptionTable()) {
        EXPECT_NE(usage.find("  " + std::string(o.name)), std::string::npos) << o.name;
        EXPECT_NE(o.apply, nullptr) << o.name;
    }
}

// Each row expects either an absolute, lexically tidied path or an error message, never both.
TEST(AbsoluteRoot, MakesEveryArgumentAbsoluteOrSaysWhyNot) {
    FixtureTree t;
    const std::string cwd = t.Dir("work");
    // The expected error texts are built from the C library's own message for ENOENT, so the test
    // does not depend on the locale's wording.
    const std::string noSuchFile = std::strerror(ENOENT);
    struct Case {
        std::string arg;
        std::string path;     // expected, when it can be made
        std::string problem;  // expected, when it cannot
    };
    // Single dots and repeated or trailing slashes are removed as text, "//" becomes "/", and an
    // empty argument is refused naming '' and ENOENT. "-dash" and the byte 0xff are kept as they
    // are.
    const Case cases[] = {
        {"", "", "'': " + noSuchFile},
        {".", cwd, ""},
        {"./", cwd, ""},
        {"a/./b", cwd + "/a/b", ""},
        {"a//b/", cwd + "/a/b", ""},
        {"//x//", "/x", ""},
        {"/", "/", ""},
        {"//", "/", ""},
        {"..", cwd + "/..", ""},  // left to the file system, which knows the links
        {"-dash", cwd + "/-dash", ""},
        {"bad\xff", cwd + "/bad\xff", ""},
    };
    // Relative rows are resolved inside the fixture's "work" directory, so that cwd is the
    // expected prefix.
    InDirectory(cwd, [&] {
        for (const Case& c : cases) {
            const cli::AbsolutePath got = cli::AbsoluteRoot(c.arg);
            EXPECT_EQ(got.path, c.path) << '"' << c.arg << '"';
            EXPECT_EQ(got.problem, c.problem) << '"' << c.arg << '"';
        }
    });

    // In a working directory that was deleted, a relative ROOT names nothing
    // (it used to become "/", a walk of the whole system); an absolute one
    // is as good as ever.
    const std::string gone = t.Dir("gone");
    // Removes the directory while it is the working directory. Afterwards getcwd cannot find it,
    // so every relative ROOT must fail with that error instead of being resolved.
    InDirectory(gone, [&] {
        ASSERT_EQ(rmdir(gone.c_str()), 0);
        for (const char* arg : {".", "a/./b", ".."}) {
            const cli::AbsolutePath got = cli::AbsoluteRoot(arg);
            EXPECT_EQ(got.path, "") << arg;
            EXPECT_EQ(got.problem, "cannot find the working directory: " + noSuchFile) << arg;
        }
        // An absolute ROOT needs no working directory; "/./x" is still tidied to "/x".
        EXPECT_EQ(cli::AbsoluteRoot(cwd + "/./x").path, cwd + "/x");
    });
}

// Outputs count as one file when they name the same file on disk, or, if they do not exist yet,
// the same tidied path.
TEST(SameOutputFile, FindsOneFileHoweverItIsSpelled) {
    FixtureTree t;
    const std::string file = t.File("d/out", 1);
    // A symbolic link and a hard link to d/out, so the rows can check that identity is decided by
    // the file and not by its spelling.
    t.Symlink("link", "d/out");
    ASSERT_EQ(link(file.c_str(), t.Path("hard").c_str()), 0);
    const std::string r = t.Root();
    struct Case {
        std::string a, b;
        bool same;
    };
    // Rows with "new" cover files that do not exist: they are equal only when their paths match
    // once tidied. A missing file never equals an existing one, nor one under a directory that
    // does not exist.
    const Case cases[] = {
        {file, file, true},
        {file, r + "/d/./out", true},
        {file, r + "//d/out", true},
        {file, r + "/link", true},
        {file, r + "/hard", true},
        {r + "/d/new", r + "/d/./new", true},  // neither exists yet
        {r + "/d/new", r + "/d/other", false},
        {file, r + "/d/new", false},
        {r + "/d/new", r + "/no/such/dir/new", false},
    };
    // Each pair is checked in both orders, so the answer must not depend on which output is named
    // first.
    for (const Case& c : cases) {
        EXPECT_EQ(cli::SameOutputFile(c.a, c.b), c.same) << c.a << " and " << c.b;
        EXPECT_EQ(cli::SameOutputFile(c.b, c.a), c.same) << c.b << " and " << c.a;
    }
}

}  // namespace
}  // namespace tolvane
