// tolvane-scan's handling of its arguments: turning ROOT into an absolute
// path, and telling whether two output paths are one file.
#include "cli/command_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "cli/cli_host.h"
#include "fixture_tree.h"

namespace tolvane {
namespace {

using testing::FixtureTree;

// Runs `body` with `dir` as the working directory, and goes back after.
template <typename Body>
void InDirectory(const std::string& dir, Body body) {
    char* old = getcwd(nullptr, 0);
    ASSERT_NE(old, nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    body();
    ASSERT_EQ(chdir(old), 0);
    std::free(old);
}

TEST(AbsoluteRoot, MakesEveryArgumentAbsoluteOrSaysWhyNot) {
    FixtureTree t;
    const std::string cwd = t.Dir("work");
    const std::string noSuchFile = std::strerror(ENOENT);
    struct Case {
        std::string arg;
        std::string path;     // expected, when it can be made
        std::string problem;  // expected, when it cannot
    };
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
    InDirectory(gone, [&] {
        ASSERT_EQ(rmdir(gone.c_str()), 0);
        for (const char* arg : {".", "a/./b", ".."}) {
            const cli::AbsolutePath got = cli::AbsoluteRoot(arg);
            EXPECT_EQ(got.path, "") << arg;
            EXPECT_EQ(got.problem, "cannot find the working directory: " + noSuchFile) << arg;
        }
        EXPECT_EQ(cli::AbsoluteRoot(cwd + "/./x").path, cwd + "/x");
    });
}

TEST(SameOutputFile, FindsOneFileHoweverItIsSpelled) {
    FixtureTree t;
    const std::string file = t.File("d/out", 1);
    t.Symlink("link", "d/out");
    ASSERT_EQ(link(file.c_str(), t.Path("hard").c_str()), 0);
    const std::string r = t.Root();
    struct Case {
        std::string a, b;
        bool same;
    };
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
    for (const Case& c : cases) {
        EXPECT_EQ(cli::SameOutputFile(c.a, c.b), c.same) << c.a << " and " << c.b;
        EXPECT_EQ(cli::SameOutputFile(c.b, c.a), c.same) << c.b << " and " << c.a;
    }
}

}  // namespace
}  // namespace tolvane
