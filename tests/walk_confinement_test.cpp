// The walk stays inside its tree and loses nothing when descriptors run out:
// a directory below the root swapped for a link (or for another directory)
// between its listing and its opening is never followed, and the events are
// the same under any open-file limit, for every source.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "fixture_tree.h"
#include "recording_sink.h"
#include "scan/posix_listing_source.h"
#include "scan/read_ahead_source.h"
#include "scan/size_walk.h"

namespace tolvane {
namespace {

using testing::FixtureTree;
using testing::InChild;

class LogSink final : public WalkSink {
  public:
    void DirectoryFound(SlotNumber parentSlot, SlotNumber slot, std::string_view name,
                        std::string_view path) override {
        log << "found " << parentSlot << ' ' << slot << " [" << name << "] [" << path << "]\n";
    }
    bool LevelExhausted(std::uint64_t directoryCount) override {
        log << "exhausted " << directoryCount << '\n';
        return true;
    }
    void DirectoryFinished(std::uint64_t level, std::string_view path, SlotNumber slot,
                           std::uint64_t size, std::uint64_t files) override {
        log << "finished " << level << " [" << path << "] " << slot << ' ' << size << ' ' << files
            << '\n';
        lastSize = size;
    }
    std::ostringstream log;
    std::uint64_t lastSize = 0;  // the root's, once the walk completed
};

struct WalkResult {
    std::string log;
    std::uint64_t rootSize = 0;
};

WalkResult Walk(ListingSource& source, const std::string& root) {
    SizeWalk walk(source);
    walk.Begin(root);
    LogSink sink;
    WalkOutcome outcome = walk.Run(sink);
    sink.log << (outcome == WalkOutcome::kCompleted ? "completed " : "stopped ")
             << walk.DirectoryCount() << ' ' << walk.RootFiles() << '\n';
    return {sink.log.str(), sink.lastSize};
}

// A comb: a chain of `depth` directories named "c", each level with a
// sibling "s" that is still to be walked while the walk is below it, and in
// each "s" one file of `fileSize` bytes (sparse) named `fileName`.
void MakeComb(const std::string& root, int depth, const std::string& fileName,
              std::uint64_t fileSize, bool withSubdirectory = false) {
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (int level = 0; level < depth; ++level) {
        ASSERT_EQ(mkdirat(fd, "s", 0755), 0);
        int s = openat(fd, "s", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(s, 0);
        int f = openat(s, fileName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(f, 0);
        ASSERT_EQ(ftruncate(f, static_cast<off_t>(fileSize)), 0);
        close(f);
        if (withSubdirectory) {
            ASSERT_EQ(mkdirat(s, (fileName + "-dir").c_str(), 0755), 0);
        }
        close(s);
        ASSERT_EQ(mkdirat(fd, "c", 0755), 0);
        int next = openat(fd, "c", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(next, 0);
        close(fd);
        fd = next;
    }
    close(fd);
}

using Hook = std::function<void(std::size_t, std::string_view)>;

struct SourceRow {
    const char* label;
    // With the hooks called before a directory is opened and once it is
    // open, before it is read.
    std::function<std::unique_ptr<ListingSource>(const Hook&, const Hook&)> make;
};

// Budgets far below the comb's depth, so that parents are opened again; and
// children opened as on a kernel without openat2 (and, for the sequential
// source, without STATX_ATTR_MOUNT_ROOT).
std::vector<SourceRow> SourceRows() {
    auto sequential = [](int held, bool openat2 = true) {
        return [held, openat2](const Hook& beforeOpen, const Hook& afterOpen) {
            posix::SystemSourceOptions options;
            options.heldDescriptors = held;
            options.beforeOpen = beforeOpen;
            options.afterOpen = afterOpen;
            if (!openat2) options.childOpening = posix::ChildOpening::kAsBeforeLinux56;
            return posix::MakeSystemSource(options);
        };
    };
    auto readAhead = [](unsigned threads, int held, bool openat2 = true) {
        return [threads, held, openat2](const Hook& beforeOpen, const Hook& afterOpen) {
            ReadAheadLimits limits;
            limits.maxReadyListings = 3;
            limits.heldDescriptors = held;
            limits.beforeOpen = beforeOpen;
            limits.afterOpen = afterOpen;
            limits.withoutOpenat2 = !openat2;
            return MakeReadAheadSource(threads, limits);
        };
    };
    return {
        {"sequential, 4 held", sequential(4)},
        {"sequential, none held", sequential(0)},
        {"sequential, 4 held, without openat2", sequential(4, false)},
        {"sequential, none held, without openat2", sequential(0, false)},
        {"read-ahead, 1 thread, 2 held", readAhead(1, 2)},
        {"read-ahead, 4 threads, 2 held", readAhead(4, 2)},
        {"read-ahead, 4 threads, none held", readAhead(4, 0)},
        {"read-ahead, 4 threads, 2 held, without openat2", readAhead(4, 2, false)},
    };
}

// While the walk is deep in the comb, the tree's second level is exchanged
// (an atomic rename) with a link to a look-alike comb outside the tree, or
// with that comb's directory itself. Opened by path, the directories above
// would lead into it: its files are a gigabyte each and named "secret".
TEST(WalkConfinement, ASwappedDirectoryIsNeverFollowedOutOfTheTree) {
    constexpr int kDepth = 40;
    for (bool toLink : {true, false}) {
        for (const SourceRow& row : SourceRows()) {
            FixtureTree inside;
            FixtureTree outside;
            MakeComb(inside.Root(), kDepth, "f", 1);
            MakeComb(outside.Root(), kDepth, "secret", std::uint64_t{1} << 30, true);
            const std::string target = inside.Path("c/c");
            std::atomic<bool> swapped{false};
            Hook hook = [&](std::size_t depth, std::string_view name) {
                // Between the listing of level 29 and the opening of its "s".
                if (depth != 30 || name != "s" || swapped.exchange(true)) return;
                std::string other = outside.Path("c/c");
                if (toLink) {
                    other = inside.Path("c/swap");
                    ASSERT_EQ(symlink(outside.Path("c/c").c_str(), other.c_str()), 0);
                }
                ASSERT_EQ(
                    renameat2(AT_FDCWD, target.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE),
                    0);
            };
            const std::string what = std::string(row.label) + (toLink ? ", link" : ", directory");
            auto source = row.make(hook, {});
            WalkResult result = Walk(*source, inside.Root());
            EXPECT_TRUE(swapped.load()) << what;
            EXPECT_NE(result.log.find("completed"), std::string::npos) << what;
            EXPECT_EQ(result.log.find("secret"), std::string::npos) << what;
            EXPECT_LT(result.rootSize, std::uint64_t{1} << 30) << what;
        }
    }
}

// A directory removed while the walk reads it (open, then getdents answers
// ENOENT) vanished, as one removed before its opening did: no error, found
// and finished empty, for every source.
TEST(WalkConfinement, ADirectoryRemovedWhileReadIsNoError) {
    for (const SourceRow& row : SourceRows()) {
        FixtureTree t;
        t.File("a/goes/f", 5);
        t.File("a/goes/sub/g", 6);
        t.File("b/stays", 7);
        std::atomic<bool> removed{false};
        Hook afterOpen = [&](std::size_t, std::string_view name) {
            if (name != "goes" || removed.exchange(true)) return;
            ASSERT_EQ(unlink(t.Path("a/goes/f").c_str()), 0);
            ASSERT_EQ(unlink(t.Path("a/goes/sub/g").c_str()), 0);
            ASSERT_EQ(rmdir(t.Path("a/goes/sub").c_str()), 0);
            ASSERT_EQ(rmdir(t.Path("a/goes").c_str()), 0);
        };
        auto source = row.make({}, afterOpen);
        SizeWalk walk(*source);
        walk.Begin(t.Root());
        testing::RecordingSink sink;
        ASSERT_EQ(walk.Run(sink), WalkOutcome::kCompleted) << row.label;
        EXPECT_TRUE(removed.load()) << row.label;
        EXPECT_EQ(sink.log.str().find("unreadable"), std::string::npos) << row.label << "\n"
                                                                        << sink.log.str();
        EXPECT_EQ(walk.RootSize(), 7u) << row.label;
        EXPECT_EQ(walk.DirectoryCount(), 3u) << row.label;  // a, a/goes, b
    }
}

// The first line where two logs part, with its number; empty when equal.
std::string FirstDifference(const std::string& got, const std::string& expected) {
    std::istringstream a(got), b(expected);
    std::string x, y;
    for (int line = 1;; ++line) {
        bool more = static_cast<bool>(std::getline(a, x));
        bool moreExpected = static_cast<bool>(std::getline(b, y));
        if (!more && !moreExpected) return "";
        if (!more || !moreExpected || x != y) {
            return "line " + std::to_string(line) + ": got \"" + (more ? x : "(end)") +
                   "\", expected \"" + (moreExpected ? y : "(end)") + "\"";
        }
    }
}

// Under a low open-file limit, and with only a few descriptors left free
// (the rest taken, so the source's own estimate is wrong), every source
// gives the events of an unlimited walk: a directory is never taken for
// empty for want of a descriptor, whatever the number of threads.
TEST(DescriptorShortage, EventsMatchUnderAnyOpenFileLimit) {
    FixtureTree t;
    MakeComb(t.Dir("comb"), 150, "f", 3);
    for (int a = 0; a < 6; ++a) {
        for (int b = 0; b < 6; ++b) {
            for (int c = 0; c < 4; ++c) {
                t.File("bush/a" + std::to_string(a) + "/b" + std::to_string(b) + "/c" +
                           std::to_string(c) + "/f",
                       static_cast<std::uint64_t>(a * 100 + b * 10 + c));
            }
        }
    }
    const std::string expected = Walk(*MakeSystemListingSource(), t.Root()).log;
    struct Limit {
        rlim_t openFiles;
        int leaveFree;  // -1: take none
    };
    const Limit limits[] = {{32, -1}, {64, 2}, {64, 3}, {64, 8}};
    struct Source {
        const char* label;
        std::function<std::unique_ptr<ListingSource>()> make;
    };
    const Source sources[] = {
        {"sequential", [] { return MakeSystemListingSource(); }},
        {"2 threads", [] { return MakeReadAheadSource(2); }},
        {"8 threads", [] { return MakeReadAheadSource(8); }},
        {"64 threads", [] { return MakeReadAheadSource(64); }},
        {"4 threads, tight",
         [] {
             ReadAheadLimits tight;
             tight.maxReadyListings = 3;
             tight.statChunk = 2;
             return MakeReadAheadSource(4, tight);
         }},
    };
    for (const Limit& limit : limits) {
        for (const Source& source : sources) {
            std::string got = InChild([&] {
                struct rlimit rl = {limit.openFiles, limit.openFiles};
                if (setrlimit(RLIMIT_NOFILE, &rl) != 0) return std::string("setrlimit failed");
                if (limit.leaveFree >= 0) {
                    std::vector<int> taken;
                    for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
                        taken.push_back(fd);
                    }
                    for (int i = 0; i < limit.leaveFree && !taken.empty(); ++i) {
                        close(taken.back());
                        taken.pop_back();
                    }
                }
                return Walk(*source.make(), t.Root()).log;
            });
            EXPECT_EQ(FirstDifference(got, expected), "")
                << source.label << ", limit " << limit.openFiles << ", free " << limit.leaveFree;
        }
    }
}

// Descriptors held by something else in the process for a moment (the C
// library opens a file when a new thread first allocates) are waited out:
// the directory is read once they are free, not reported unreadable. Held for
// good, the directory is reported unreadable after the wait, and the walk
// goes on.
TEST(DescriptorShortage, ADescriptorHeldElsewhereForAMomentIsWaitedOut) {
    FixtureTree t;
    t.File("a/held/f", 5);
    t.File("a/g", 6);
    t.File("b/h", 7);
    // Logs what the walk told, errors included.
    const auto walk = [&](ListingSource& source) {
        SizeWalk w(source);
        w.Begin(t.Root());
        testing::RecordingSink sink;
        w.Run(sink);
        return sink.log.str();
    };
    const std::string expected = walk(*MakeSystemListingSource());
    const struct {
        const char* label;
        int heldFor;  // openings of "held" that find every descriptor taken; -1: all
        bool readable;
    } holds[] = {
        {"held through the give-backs", 6, true},
        {"held for good", -1, false},
    };
    for (const SourceRow& source : SourceRows()) {
        for (const auto& hold : holds) {
            const std::string label = std::string(source.label) + ", " + hold.label;
            std::string got = InChild([&] {
                struct rlimit rl = {32, 32};
                if (setrlimit(RLIMIT_NOFILE, &rl) != 0) return std::string("setrlimit failed");
                std::mutex m;
                std::vector<int> taken;
                int opens = 0;
                // Takes whatever is free before each opening of "held", on
                // whichever thread opens it, and gives it all back after the
                // last.
                Hook beforeOpen = [&](std::size_t, std::string_view name) {
                    if (name != "held") return;
                    std::lock_guard hold_lock(m);
                    if (hold.heldFor >= 0 && ++opens > hold.heldFor) {
                        for (int fd : taken) close(fd);
                        taken.clear();
                        return;
                    }
                    for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
                        taken.push_back(fd);
                    }
                };
                std::string log = walk(*source.make(beforeOpen, {}));
                for (int fd : taken) close(fd);
                return log;
            });
            const bool reported = got.find("unreadable [" + t.Path("a/held") + "] " +
                                           std::to_string(EMFILE)) != std::string::npos;
            if (hold.readable) {
                EXPECT_EQ(FirstDifference(got, expected), "") << label;
            } else {
                // Reported, never taken for empty; with reader threads, one
                // of them may free a descriptor between the taking and the
                // opening, and the directory is then read whole.
                EXPECT_TRUE(reported || got == expected) << label << "\n" << got;
                if (std::string_view(source.label).starts_with("sequential")) {
                    EXPECT_TRUE(reported) << label << "\n" << got;
                }
                // The walk went on past it.
                EXPECT_NE(got.find("[" + t.Path("b") + "]"), std::string::npos) << label << "\n"
                                                                                << got;
            }
        }
    }
}

}  // namespace
}  // namespace tolvane
