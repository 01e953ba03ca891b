// The duplicate search against answers known from how each fixture is built,
// and against a brute-force comparison of bytes on random trees.
#include "duplicates/duplicate_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/path_rules.h"
#include "tests/fixture_tree.h"
#include "tests/quiet_host.h"

namespace tolvane {
namespace {

using testing::FixtureTree;
using Names = std::set<std::string>;
using NameGroups = std::set<Names>;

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

// Keeps what the search says besides its result.
struct RecordingHost : DuplicateHost {
    void FileUnreadable(std::string_view path, int error) override {
        unreadable.push_back(std::string(path) + ": " + std::to_string(error));
    }
    std::vector<std::string> unreadable;
};

// `n` bytes that differ from any other seed's.
std::string Content(unsigned seed, std::size_t n) {
    std::mt19937 random(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(random() & 0xff);
    return s;
}

std::string Relative(const std::string& root, const std::string& path) {
    EXPECT_EQ(path.compare(0, root.size(), root), 0) << path;
    return path.size() > root.size() ? path.substr(root.size() + 1) : std::string();
}

NameGroups FileGroups(const FileStore& s, const std::string& root, const DuplicateResult& r) {
    NameGroups groups;
    for (const DuplicateGroup& g : r.groups) {
        Names names;
        for (std::size_t m = 0; m < g.files.size(); ++m) {
            EXPECT_EQ(s.FileSize(g.files[m]), g.size);
            names.insert(Relative(root, JoinPath(s.Path(g.dirs[m]), s.FileName(g.files[m]))));
        }
        EXPECT_EQ(names.size(), g.files.size()) << "a file listed twice";
        groups.insert(names);
    }
    return groups;
}

NameGroups DirectoryGroups(const FileStore& s, const std::string& root, const DuplicateResult& r) {
    NameGroups groups;
    for (const DirectoryGroup& g : r.directoryGroups) {
        Names names;
        for (DirIndex d : g.dirs) names.insert(Relative(root, s.Path(d)));
        groups.insert(names);
    }
    return groups;
}

DirIndex DirectoryNamed(const FileStore& s, const std::string& path) {
    for (std::size_t d = 0; d < s.DirectoryCount(); ++d) {
        if (s.Path(static_cast<DirIndex>(d)) == path) return static_cast<DirIndex>(d);
    }
    ADD_FAILURE() << "no directory " << path;
    return 0;
}

// Every kind of file the search must tell apart, each answer known.
class DuplicateFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string a = Content(1, 10000);
        t_.FileWith("orig/a.bin", a);
        t_.FileWith("copy1/a.bin", a);
        t_.FileWith("deep/x/y/a2", a);
        // Holding only a directory that is a copy makes a copy too.
        t_.FileWith("wrapped/only/a", a);
        // Same length and first block, one byte apart at the end and in the
        // middle.
        std::string b = Content(2, 9000);
        t_.FileWith("near/end1", b);
        b.back() ^= 1;
        t_.FileWith("near/end2", b);
        std::string c = Content(3, 9001);
        t_.FileWith("near/mid1", c);
        c[4500] ^= 1;
        t_.FileWith("near/mid2", c);
        // Two names of one file and a copy: one pair, not three files.
        t_.FileWith("links/h1", Content(4, 5000));
        t_.HardLink("links/h2", "links/h1");
        t_.FileWith("links/d-copy", Content(4, 5000));
        // Two names of one file alone: nothing to free.
        t_.FileWith("links/solo1", Content(5, 6000));
        t_.HardLink("links/solo2", "links/solo1");
        t_.FileWith("empty/e1", "");
        t_.FileWith("empty/e2", "");
        t_.SparseFile("sparse/s1", 1 << 20);
        t_.SparseFile("sparse/s2", 1 << 20);
        t_.FileWith("sparse/zeros", std::string(1 << 20, '\0'));
        std::string p = Content(6, 3000);
        t_.FileWith("strangers/p", p);
        p[0] ^= 1;
        t_.FileWith("strangers/q", p);
        t_.FileWith("names/\x01\xff\n \xe2\x80\xae name", Content(7, 100));
        t_.FileWith("names/plain", Content(7, 100));
        // A tree and its renamed copy, each with a subdirectory and an empty
        // directory the other lacks.
        t_.FileWith("tree1/g", Content(8, 700));
        t_.FileWith("tree1/sub/f1", Content(9, 800));
        t_.FileWith("tree1/sub/f2", Content(10, 900));
        t_.Dir("tree1/nothing/here");
        t_.FileWith("backup/renamed/other", Content(8, 700));
        t_.FileWith("backup/renamed/inner/one", Content(9, 800));
        t_.FileWith("backup/renamed/inner/two", Content(10, 900));
        Walk(host_, t_.Root());
    }

    DuplicateResult Find(DuplicateSettings settings = {}) {
        return FindDuplicates(host_.store, settings, recorder_);
    }

    FixtureTree t_;
    StoringHost host_;
    RecordingHost recorder_;
};

TEST_F(DuplicateFixture, FindsTheKnownGroups) {
    for (bool verify : {false, true}) {
        for (unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(std::string(verify ? "verify, " : "") + std::to_string(threads));
            DuplicateSettings settings;
            settings.verify = verify;
            settings.threads = threads;
            const DuplicateResult r = Find(settings);
            const FileStore& s = host_.store;
            NameGroups got = FileGroups(s, t_.Root(), r);
            // Which name of the linked file stands for it is the walk's
            // order; either is right, never both.
            const Names linked = {"links/h1", "links/d-copy"};
            const Names linked2 = {"links/h2", "links/d-copy"};
            EXPECT_EQ(got.count(linked) + got.count(linked2), 1u);
            got.erase(linked);
            got.erase(linked2);
            const NameGroups want = {
                {"orig/a.bin", "copy1/a.bin", "deep/x/y/a2", "wrapped/only/a"},
                {"sparse/s1", "sparse/s2", "sparse/zeros"},
                {"names/\x01\xff\n \xe2\x80\xae name", "names/plain"},
                {"tree1/g", "backup/renamed/other"},
                {"tree1/sub/f1", "backup/renamed/inner/one"},
                {"tree1/sub/f2", "backup/renamed/inner/two"},
            };
            EXPECT_EQ(got, want);
            // The renamed copy matches; its inner pair is said by the outer
            // group.
            const NameGroups dirs = {{"orig", "copy1", "deep/x/y", "wrapped/only"},
                                     {"deep/x", "wrapped"},
                                     {"tree1", "backup/renamed"}};
            EXPECT_EQ(DirectoryGroups(s, t_.Root(), r), dirs);
            EXPECT_EQ(r.changedWhileRead, 0u);
            EXPECT_EQ(r.unreadable, 0u);
            EXPECT_TRUE(recorder_.unreadable.empty());

            // Largest reclaimable first: the sparse megabytes lead.
            ASSERT_FALSE(r.groups.empty());
            EXPECT_EQ(r.groups.front().size, 1u << 20);
            for (std::size_t i = 1; i < r.groups.size(); ++i)
                EXPECT_GE(r.groups[i - 1].Reclaimable(), r.groups[i].Reclaimable());
            EXPECT_EQ(r.Reclaimable(), 2u * (1 << 20) + 3 * 10000 + 5000 + 100 + 700 + 800 + 900);
            // Covered: the groups inside identical directories, not the rest.
            for (std::size_t i = 0; i < r.groups.size(); ++i) {
                const bool inTrees = r.groups[i].size == 700 || r.groups[i].size == 800 ||
                                     r.groups[i].size == 900 || r.groups[i].size == 10000;
                EXPECT_EQ(r.covered[i], inTrees) << r.groups[i].size;
            }
        }
    }
}

TEST_F(DuplicateFixture, CountsTheBytesBelowEachDirectoryThatAreCopies) {
    const DuplicateResult r = Find();
    const FileStore& s = host_.store;
    ASSERT_EQ(r.duplicatedBytes.size(), s.DirectoryCount());
    // Of each group, every file but the first met is a copy.
    std::vector<std::uint64_t> want(s.DirectoryCount(), 0);
    for (const DuplicateGroup& g : r.groups) {
        const auto first = std::min_element(g.files.begin(), g.files.end()) - g.files.begin();
        for (std::size_t m = 0; m < g.files.size(); ++m) {
            if (static_cast<std::ptrdiff_t>(m) == first) continue;
            for (DirIndex d = g.dirs[m];; d = s.Parent(d)) {
                want[d] += g.size;
                if (d == 0) break;
            }
        }
    }
    EXPECT_EQ(r.duplicatedBytes, want);
    EXPECT_EQ(r.duplicatedBytes[0], r.Reclaimable());
    // The strangers and the near copies have no copy anywhere.
    EXPECT_EQ(r.duplicatedBytes[DirectoryNamed(s, t_.Path("near"))], 0u);
    EXPECT_EQ(r.duplicatedBytes[DirectoryNamed(s, t_.Path("strangers"))], 0u);
    // Two of the three sparse megabytes are copies, wherever the first is.
    EXPECT_EQ(r.duplicatedBytes[DirectoryNamed(s, t_.Path("sparse"))], 2u << 20);
}

TEST_F(DuplicateFixture, MinimumSizeLeavesOutTheSmaller) {
    DuplicateSettings settings;
    settings.minSize = 9000;
    const DuplicateResult r = Find(settings);
    NameGroups want = {{"orig/a.bin", "copy1/a.bin", "deep/x/y/a2", "wrapped/only/a"},
                       {"sparse/s1", "sparse/s2", "sparse/zeros"}};
    EXPECT_EQ(FileGroups(host_.store, t_.Root(), r), want);
    // Without its small files' hashes no tree can be proven a copy; the
    // directories holding only the large files still are.
    const NameGroups dirs = {{"orig", "copy1", "deep/x/y", "wrapped/only"}, {"deep/x", "wrapped"}};
    EXPECT_EQ(DirectoryGroups(host_.store, t_.Root(), r), dirs);
}

// Changes one file between the search taking its size and time and reading
// it: a writer thread does it when the hook says the file is being read.
struct ChangingHost : RecordingHost {
    void ReadingFile(FileIndex file) override {
        if (file != target) return;
        std::unique_lock lock(m);
        asked = true;
        cv.notify_all();
        cv.wait(lock, [&] { return written; });
    }
    FileIndex target = 0;
    std::mutex m;
    std::condition_variable cv;
    bool asked = false;
    bool written = false;
};

TEST(DuplicateSearch, AFileChangedWhileReadLeavesItsGroup) {
    for (std::size_t size : {std::size_t{1000}, std::size_t{300000}}) {
        SCOPED_TRACE(size);
        FixtureTree t;
        const std::string content = Content(11, size);
        t.FileWith("w1", content);
        const std::string changing = t.FileWith("w2", content);
        t.FileWith("w3", content);
        StoringHost walked;
        Walk(walked, t.Root());
        ChangingHost host;
        for (FileIndex f = 0; f < walked.store.FileCount(); ++f) {
            if (walked.store.FileName(f) == "w2") host.target = f;
        }
        std::thread writer([&] {
            std::unique_lock lock(host.m);
            host.cv.wait(lock, [&] { return host.asked; });
            std::FILE* f = std::fopen(changing.c_str(), "ab");
            std::fputc('!', f);
            std::fclose(f);
            host.written = true;
            host.cv.notify_all();
        });
        const DuplicateResult r = FindDuplicates(walked.store, {}, host);
        writer.join();
        EXPECT_EQ(r.changedWhileRead, 1u);
        EXPECT_EQ(FileGroups(walked.store, t.Root(), r), NameGroups({{"w1", "w3"}}));
    }
}

TEST(DuplicateSearch, AFileThatCannotBeReadIsNamedAndCounted) {
    FixtureTree t;
    chmod(t.Root().c_str(), 0755);  // so that another user can walk it
    const std::string content = Content(12, 5000);
    t.FileWith("open1", content);
    t.FileWith("open2", content);
    const std::string locked = t.FileWith("locked", content);
    chmod(locked.c_str(), 0);
    const std::string got = testing::InChild(
        [&] {
            StoringHost walked;
            walked.settings.rootDirectory = t.Root();
            WalkRun run(walked);
            if (run.Run() != RunOutcome::kCompleted) return std::string("walk failed");
            RecordingHost host;
            const DuplicateResult r = FindDuplicates(walked.store, {}, host);
            std::string out = std::to_string(r.unreadable) + " unreadable;";
            for (const std::string& u : host.unreadable) out += " " + u;
            out += "; groups " + std::to_string(r.groups.size());
            if (!r.groups.empty()) out += " of " + std::to_string(r.groups[0].files.size());
            return out;
        },
        true);
    EXPECT_EQ(got, "1 unreadable; " + locked + ": " + std::to_string(EACCES) + "; groups 1 of 2");
}

TEST(DuplicateSearch, ACancelEndsTheSearchWithoutGroups) {
    FixtureTree t;
    for (int i = 0; i < 20; ++i) t.FileWith("f" + std::to_string(i), Content(13, 2000));
    StoringHost walked;
    Walk(walked, t.Root());
    // Asked before anything is read, and once the first file is being read.
    struct CancellingHost : DuplicateHost {
        bool CancelRequested() override { return at0 || reading.load(); }
        void ReadingFile(FileIndex) override { reading = true; }
        bool at0 = false;
        std::atomic<bool> reading{false};
    };
    for (bool atOnce : {true, false}) {
        SCOPED_TRACE(atOnce);
        CancellingHost host;
        host.at0 = atOnce;
        const DuplicateResult r = FindDuplicates(walked.store, {}, host);
        EXPECT_TRUE(r.cancelled);
        EXPECT_TRUE(r.groups.empty());
        EXPECT_EQ(r.bytesRead == 0, atOnce);
    }
}

// Random small trees: sizes about the first block's edge, contents from a few
// originals with single bytes changed at the start, middle or end, and some
// hard links. The search's groups must be exactly those a comparison of every
// file's bytes makes, each file (inode) once.
TEST(DuplicateSearch, LargeFilesAreReadWholeOnlyWhenTheirLastBlocksAgree) {
    struct Case {
        const char* what;
        std::size_t flip;  // the byte of the second file that differs
        bool readWhole;
    };
    constexpr std::size_t kSize = 1 << 20;
    for (const Case& c :
         {Case{"at the end", kSize - 1, false}, Case{"in the last block", kSize - 4096, false},
          Case{"in the middle", kSize / 2, true}}) {
        SCOPED_TRACE(c.what);
        FixtureTree t;
        std::string content = Content(13, kSize);
        t.FileWith("one", content);
        content[c.flip] ^= 1;
        t.FileWith("two", content);
        StoringHost walked;
        Walk(walked, t.Root());
        RecordingHost host;
        const DuplicateResult r = FindDuplicates(walked.store, {}, host);
        EXPECT_TRUE(r.groups.empty());
        // Each file's first and last blocks, and its whole only when needed.
        EXPECT_EQ(r.bytesRead, 2 * (2 * 4096 + (c.readWhole ? kSize : 0)));
    }
}

TEST(DuplicateSearch, AgreesWithComparingBytesOnRandomTrees) {
    for (unsigned seed = 1; seed <= 25; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        FixtureTree t;
        const std::size_t sizes[] = {1, 2, 4095, 4096, 4097, 9000, 70000, 140000};
        std::vector<std::string> made;
        const int files = 10 + static_cast<int>(random() % 40);
        for (int i = 0; i < files; ++i) {
            const std::string rel = "d" + std::to_string(random() % 4) + "/e" +
                                    std::to_string(random() % 3) + "/f" + std::to_string(i);
            if (!made.empty() && random() % 8 == 0) {
                t.HardLink(rel, made[random() % made.size()]);
            } else {
                const std::size_t size = sizes[random() % std::size(sizes)];
                std::string content = Content(100 + random() % 3, size);
                switch (random() % 5) {
                    case 0:
                        content.front() ^= 1;
                        break;
                    case 1:
                        content[size / 2] ^= 2;
                        break;
                    case 2:
                        content.back() ^= 4;
                        break;
                    default:
                        break;
                }
                t.FileWith(rel, content);
            }
            made.push_back(rel);
        }
        StoringHost walked;
        Walk(walked, t.Root());
        // Brute force: files by their bytes, each inode once.
        std::map<std::string, std::set<ino_t>> byContent;
        for (const std::string& rel : made) {
            struct stat st {};
            ASSERT_EQ(stat(t.Path(rel).c_str(), &st), 0);
            byContent[testing::ReadFile(t.Path(rel))].insert(st.st_ino);
        }
        std::set<std::set<ino_t>> want;
        for (const auto& [content, inodes] : byContent) {
            if (!content.empty() && inodes.size() >= 2) want.insert(inodes);
        }
        for (bool verify : {false, true}) {
            DuplicateSettings settings;
            settings.verify = verify;
            RecordingHost host;
            const DuplicateResult r = FindDuplicates(walked.store, settings, host);
            std::set<std::set<ino_t>> got;
            for (const DuplicateGroup& g : r.groups) {
                std::set<ino_t> inodes;
                for (std::size_t m = 0; m < g.files.size(); ++m) {
                    struct stat st {};
                    const std::string path =
                        JoinPath(walked.store.Path(g.dirs[m]), walked.store.FileName(g.files[m]));
                    ASSERT_EQ(stat(path.c_str(), &st), 0);
                    inodes.insert(st.st_ino);
                }
                EXPECT_EQ(inodes.size(), g.files.size()) << "a file listed under two names";
                got.insert(inodes);
            }
            EXPECT_EQ(got, want);
        }
    }
}

}  // namespace
}  // namespace tolvane
