#include "scan/directory_search.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "fixture_tree.h"
#include "scan/posix_listing_source.h"
#include "scan/read_ahead_source.h"

namespace tolvane {
namespace {

using testing::FixtureTree;

TEST(TrimAtNul, CutsAtTheFirstNul) {
    struct Case {
        std::string field;
        std::string expected;
    };
    const Case cases[] = {
        {std::string("abc"), "abc"},      {std::string("abc\0def", 7), "abc"},
        {std::string("\0abc", 4), ""},    {std::string(260, 'n'), std::string(260, 'n')},
        {std::string("a\0\0\0", 4), "a"}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TrimAtNul(c.field), c.expected);
}

// A source that adds names exactly as given, dots and NULs included, the way
// another platform might hand them out: the listing must leave the dots out.
class ScriptedSource final : public PlainListingSource {
  public:
    explicit ScriptedSource(std::vector<std::string> names) : names_(std::move(names)) {}

  private:
    bool Fill(const std::string&, bool, std::string_view, Listing& out) override {
        for (const auto& n : names_) out.Add(n, n == "dir" ? attributes::kDirectory : 0, 1);
        return true;
    }

    std::vector<std::string> names_;
};

std::vector<std::string> RemainingNames(const std::vector<std::string>& listed) {
    ScriptedSource source(listed);
    const ListingLease lease = source.Read("x");
    std::vector<std::string> out;
    for (const SearchEntry e : lease.Entries()) out.emplace_back(e.name);
    return out;
}

TEST(Listing, LeavesOutOnlyTheDotEntries) {
    using V = std::vector<std::string>;
    EXPECT_EQ(RemainingNames({".", ".."}), V{});
    EXPECT_EQ(RemainingNames({".", "..", "a", "b"}), (V{"a", "b"}));
    // A drive root lists no dots: its first entry stays.
    EXPECT_EQ(RemainingNames({"a", "b"}), (V{"a", "b"}));
    EXPECT_EQ(RemainingNames({}), V{});
    // Names are compared whole.
    EXPECT_EQ(RemainingNames({"...", ".a"}), (V{"...", ".a"}));
    EXPECT_EQ(RemainingNames({std::string(".\0x", 3), "a"}), V{"a"});
}

// Byte order whatever the names: short ones, ones sharing their first eight
// bytes or more, bytes past 0x7f (unsigned), in directories small and large
// (sorted two ways); each entry keeps its own fields.
TEST(Listing, SortsByNameInByteOrder) {
    std::uint64_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::uint32_t>(seed >> 33);
    };
    const std::string alphabet("ab\x01\x7f\x80\xff.-", 8);
    for (std::size_t count : {1u, 2u, 10u, 63u, 64u, 65u, 3000u}) {
        std::vector<std::string> names;
        std::map<std::string, std::uint64_t> sizes;
        while (names.size() < count) {
            // Three families: a fixed 8-byte start, a fixed 3-byte start,
            // and anything; 0 to 12 more bytes.
            std::string name = next() % 3 == 0 ? "prefix8-" : next() % 2 == 0 ? "ab\xff" : "";
            for (std::uint32_t n = next() % 13; n > 0; --n) name += alphabet[next() % 8];
            if (name.empty() || name == "." || name == ".." || sizes.count(name)) continue;
            sizes[name] = names.size();
            names.push_back(name);
        }
        Listing listing;
        for (const std::string& name : names) listing.Add(name, attributes::kArchive, sizes[name]);
        listing.SortByName();
        std::vector<std::string> expected = names;
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(listing.Size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SearchEntry e = listing.At(i);
            EXPECT_EQ(e.name, expected[i]) << count << " names, at " << i;
            EXPECT_EQ(e.size, sizes[expected[i]]) << count << " names, at " << i;
        }
    }
}

// The entries are views into `keep`, a copy of the listing.
std::vector<SearchEntry> ReadAll(const std::string& path, Listing& keep) {
    auto source = MakeSystemListingSource();
    keep = source->Read(path).Entries();
    std::vector<SearchEntry> out;
    for (const SearchEntry e : keep) out.push_back(e);
    return out;
}

TEST(SystemListingSource, ListsEveryEntryOnceInByteOrderWithoutDots) {
    FixtureTree t;
    const std::vector<std::string> names = {"b",       "B",           "a",          "_",
                                            "-x",      " sp",         "\xff\xfe",   "dir",
                                            ".hidden", "caf\xc3\xa9", "line\nfeed", "q\"uote,"};
    for (const auto& n : names) {
        if (n == "dir") {
            t.Dir(n);
        } else {
            t.File(n, 3);
        }
    }
    Listing keep;
    auto entries = ReadAll(t.Root(), keep);
    std::vector<std::string> got;
    for (const auto& e : entries) got.emplace_back(e.name);
    std::vector<std::string> expected = names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    for (const auto& e : entries) {
        EXPECT_EQ(e.IsDirectory(), e.name == "dir") << e.name;
        if (e.name != "dir") {
            EXPECT_EQ(e.size, 3u) << e.name;
        }
    }
}

TEST(SystemListingSource, SizesAreFull64BitAndLinksAreNotFollowed) {
    FixtureTree t;
    const std::uint64_t big = (std::uint64_t{5} << 30) + 7;      // past 4 GiB, low word small
    const std::uint64_t signBit = (std::uint64_t{1} << 31) + 1;  // low word's top bit set
    t.SparseFile("big", big);
    t.SparseFile("sign", signBit);
    t.Dir("target");
    t.Symlink("link", "target");
    t.Symlink("dangling", "nowhere/at/all");
    Listing keep;
    std::map<std::string, SearchEntry, std::less<>> byName;
    for (const auto& e : ReadAll(t.Root(), keep)) byName.emplace(std::string(e.name), e);
    // Every entry must be there: a missing one is a failure, not a pass.
    ASSERT_EQ(byName.size(), 5u);
    for (const char* name : {"big", "sign", "link", "dangling", "target"}) {
        ASSERT_TRUE(byName.count(name)) << name;
    }
    EXPECT_EQ(byName.at("big").size, big);
    EXPECT_EQ(byName.at("sign").size, signBit);
    EXPECT_FALSE(byName.at("link").IsDirectory());
    EXPECT_EQ(byName.at("link").size, std::string("target").size());
    EXPECT_FALSE(byName.at("dangling").IsDirectory());
    EXPECT_EQ(byName.at("dangling").size, std::string("nowhere/at/all").size());
    EXPECT_TRUE(byName.at("target").IsDirectory());
}

TEST(SystemListingSource, UnreadableOrMissingDirectoryIsAnEmptyListing) {
    FixtureTree t;
    Listing keep;
    EXPECT_TRUE(ReadAll(t.Path("does-not-exist"), keep).empty());
    EXPECT_EQ(keep.readError, ENOENT);
    t.File("plain", 1);
    EXPECT_TRUE(ReadAll(t.Path("plain"), keep).empty());
    EXPECT_EQ(keep.readError, ENOTDIR);
    EXPECT_TRUE(ReadAll(t.Root(), keep).size() == 1 && keep.readError == 0);

    // Permissions do not bite root, so the check runs as an ordinary user:
    // a directory that may not be read is empty and says why; one that may be
    // read but not searched lists its entries, each with the reason it could
    // not be stat'ed.
    t.File("locked/secret", 5);
    t.File("listed/file", 5);
    chmod(t.Path("locked").c_str(), 0);
    chmod(t.Path("listed").c_str(), 0444);
    chmod(t.Root().c_str(), 0755);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        auto source = MakeSystemListingSource();
        ListingLease lease = source->Read(t.Path("locked"));
        const Listing* l = &lease.Entries();
        if (!l->Empty()) _exit(1);
        if (l->readError != EACCES) _exit(4);
        lease = source->Read(t.Path("listed"));
        l = &lease.Entries();
        if (l->Size() != 1 || l->readError != 0) _exit(5);
        _exit(l->At(0).error == EACCES && l->At(0).size == 0 ? 0 : 6);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    chmod(t.Path("locked").c_str(), 0755);
    chmod(t.Path("listed").c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// What vanishes between a listing and the next read of it (a file removed
// before its stat, a subdirectory removed before it is opened) was simply not
// there: no error. Done in steps, so no race decides it.
TEST(SystemListingSource, EntriesThatVanishAreNoErrors) {
    FixtureTree t;
    t.File("stays", 3);
    t.File("goes", 4);
    t.Dir("gone-dir");
    const int fd = posix::OpenDirectory(t.Root());
    ASSERT_GE(fd, 0);
    Listing l;
    ASSERT_TRUE(posix::ReadNames(fd, l));
    ASSERT_EQ(l.Size(), 3u);
    ASSERT_EQ(unlink(t.Path("goes").c_str()), 0);
    posix::StatRange(fd, l, 0, l.Size());
    l.Finish();
    close(fd);
    ASSERT_EQ(l.Size(), 2u);
    EXPECT_EQ(l.At(0).name, "gone-dir");
    EXPECT_EQ(l.At(1).name, "stays");
    EXPECT_EQ(l.At(1).size, 3u);
    for (std::size_t i = 0; i < l.Size(); ++i) EXPECT_EQ(l.At(i).error, 0);

    ReadAheadLimits noReadAhead;
    noReadAhead.readAhead = false;
    std::unique_ptr<ListingSource> sources[] = {MakeSystemListingSource(),
                                                MakeReadAheadSource(2, noReadAhead)};
    for (auto& source : sources) {
        t.Dir("gone-dir");
        ListingLease parent = source->Read(t.Root());
        ASSERT_EQ(rmdir(t.Path("gone-dir").c_str()), 0);
        ListingLease child = source->Read(t.Path("gone-dir"), &parent, "gone-dir");
        EXPECT_TRUE(child.Entries().Empty());
        EXPECT_EQ(child.Entries().readError, 0);
        child.Close();
        parent.Close();
    }
}

TEST(SystemListingSource, DoesNotDescendIntoAnotherMount) {
    FixtureTree t;
    t.File("plain/f", 10);
    const std::string mnt = t.Dir("mnt");
    if (geteuid() != 0 || mount("tolvane-test", mnt.c_str(), "tmpfs", 0, "size=1m") != 0) {
        GTEST_SKIP() << "mounting needs root";
    }
    t.File("mnt/inside", 10);
    // Relative to the parent's kept descriptor, and with no descriptor kept
    // (the parent opened again first): the same answer.
    // With openat2, and as on kernels without it (the mount checked after
    // the opening), with STATX_ATTR_MOUNT_ROOT or, before Linux 5.6, without.
    const posix::ChildOpening openings[] = {posix::ChildOpening::kOpenat2,
                                            posix::ChildOpening::kWithoutOpenat2,
                                            posix::ChildOpening::kAsBeforeLinux56};
    for (int way = 0; way < 6; ++way) {
        const bool held = way % 2 == 0;
        posix::SystemSourceOptions options;
        options.heldDescriptors = held ? 256 : 0;
        options.childOpening = openings[way / 2];
        auto source = posix::MakeSystemSource(options);
        ListingLease parent = source->Read(t.Root());
        ASSERT_EQ(parent.Entries().Size(), 2u);
        for (const char* name : {"mnt", "plain"}) {
            ListingLease lease = source->Read(t.Path(name), &parent, name);
            const Listing& child = lease.Entries();
            const bool mounted = std::string(name) == "mnt";
            EXPECT_EQ(child.mountPoint, mounted) << name << " way " << way;
            EXPECT_EQ(child.Size(), mounted ? 0u : 1u) << name << " way " << way;
            EXPECT_EQ(child.readError, 0) << name << " way " << way;
        }
        EXPECT_TRUE(parent.Close());
    }
    // The walk's own root may be a mount: it is listed.
    auto source = MakeSystemListingSource();
    ListingLease root = source->Read(mnt);
    EXPECT_EQ(root.Entries().Size(), 1u);
    root.Close();
    umount(mnt.c_str());
}

// A lease gives its directory back exactly once, however it ends: closed,
// destroyed, or replaced by a lease moved onto it; a lease moved from gives
// nothing back. What a directory held (the descriptor kept for its
// subdirectories) is then closed.
TEST(ListingLease, GivesItsDirectoryBackOnceHoweverItEnds) {
    FixtureTree t;
    t.Dir("a/sub");
    t.Dir("b/sub");
    ReadAheadLimits noReadAhead;
    noReadAhead.readAhead = false;
    std::unique_ptr<ListingSource> sources[] = {MakeSystemListingSource(),
                                                MakeReadAheadSource(2, noReadAhead)};
    for (auto& source : sources) {
        const std::size_t before = testing::OpenDescriptors();
        {
            ListingLease root = source->Read(t.Root());
            EXPECT_GT(testing::OpenDescriptors(), before);  // kept for its children
            ListingLease moved = std::move(root);
            EXPECT_FALSE(root.IsOpen());
            EXPECT_TRUE(root.Entries().Empty());
            EXPECT_TRUE(root.Close());
            ASSERT_EQ(moved.Entries().Size(), 2u);
            ListingLease child = source->Read(t.Path("a"), &moved, "a");
            EXPECT_EQ(child.Entries().Size(), 1u);
            child = source->Read(t.Path("b"), &moved, "b");
            EXPECT_EQ(child.Entries().At(0).name, "sub");
        }
        EXPECT_EQ(testing::OpenDescriptors(), before);
    }
}

TEST(SystemListingSource, OpensPathsLongerThanPathMax) {
    FixtureTree t;
    std::string deep = t.Chain("c", 300, std::string(40, 'd'));  // about 12,300 bytes
    ASSERT_GT(deep.size(), 4096u);
    // Whatever separators end it, a cut falling among them or not, the path
    // opens the directory it names, readable.
    const std::string parent = deep.substr(0, deep.rfind('/'));
    for (std::size_t separators = 0; separators <= 4200; ++separators) {
        posix::UniqueFd fd(posix::OpenDirectory(parent + std::string(separators, '/')));
        ASSERT_GE(fd.Get(), 0) << separators;
        Listing listing;
        ASSERT_TRUE(posix::ReadNames(fd.Get(), listing)) << separators;
        ASSERT_EQ(listing.Size(), 1u) << separators;
        EXPECT_EQ(listing.At(0).name, std::string(40, 'd')) << separators;
    }
    auto source = MakeSystemListingSource();
    const ListingLease keep = source->Read(deep.substr(0, deep.rfind('/')));
    ASSERT_EQ(keep.Entries().Size(), 1u);
    EXPECT_TRUE(keep.Entries().At(0).IsDirectory());
}

}  // namespace
}  // namespace tolvane
