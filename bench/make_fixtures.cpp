// Builds the benchmark fixtures, the same bytes on every run and machine:
//   tree/   about 111,000 directories and 1,000,000 small files
//   chain/  2,000 nested directories whose full path passes PATH_MAX
//   flat/   one directory of 200,000 files
//   comb/   3,000 nested directories with 200-byte names, each beside a
//           sibling still to be walked while the walk is below it
//   huge/   only when asked for (make_fixtures DIR huge): 10,000,000 empty
//           files in 1,010,101 directories, needing as many free inodes
// Files are sparse (their sizes are set, no blocks written), so the fixtures
// cost inodes, not disk space; a walk reads the same metadata either way.
// A stamp file per fixture makes a second run free.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The fixtures' shape is part of the benchmark: changing it makes old
// figures incomparable, so the stamp carries this version.
constexpr const char* kVersion = "tolvane-bench-fixtures 1\n";

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "make_fixtures: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

// A fixed linear congruential generator: deterministic across libraries,
// unlike std::uniform_int_distribution.
struct Lcg {
    std::uint64_t state;
    std::uint32_t Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(state >> 33);
    }
};

int OpenDir(int base, const char* name) {
    int fd = openat(base, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) Fail(std::string("open ") + name);
    return fd;
}

int MakeDir(int base, const char* name) {
    if (mkdirat(base, name, 0755) != 0 && errno != EEXIST) Fail(std::string("mkdir ") + name);
    return OpenDir(base, name);
}

void MakeFile(int dir, const char* name, std::uint64_t size) {
    int fd = openat(dir, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail(std::string("create ") + name);
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) Fail(std::string("truncate ") + name);
    close(fd);
}

bool Stamped(int base, const char* fixture) {
    std::string stamp = std::string(fixture) + ".stamp";
    int fd = openat(base, stamp.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[128] = {};
    ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    return n > 0 && std::strcmp(buf, kVersion) == 0;
}

void Stamp(int base, const char* fixture) {
    std::string stamp = std::string(fixture) + ".stamp";
    int fd = openat(base, stamp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, kVersion, std::strlen(kVersion)) < 0) Fail("stamp " + stamp);
    close(fd);
}

// Names of varied lengths, like real trees, so name handling is not
// flattered by uniform short names.
std::string Name(const char* prefix, std::uint32_t i, Lcg& rng) {
    static const char* const kWords[] = {
        "", "data", "cache", "module", "resources", "thumbnails-large", "build-output-files"};
    std::string n = prefix;
    n += std::to_string(i);
    const char* w = kWords[rng.Next() % (sizeof kWords / sizeof kWords[0])];
    if (*w) {
        n += '-';
        n += w;
    }
    return n;
}

// Five levels of ten subdirectories below the root (111,110 directories),
// each directory with 0 to 18 files (about 9 on average), of 0 to 16 KiB.
void FillTree(int dir, int depth, Lcg& rng, std::uint64_t& dirs, std::uint64_t& files) {
    std::uint32_t nfiles = rng.Next() % 19;
    for (std::uint32_t i = 0; i < nfiles; ++i) {
        MakeFile(dir, Name("f", i, rng).c_str(), rng.Next() % 16385);
        ++files;
    }
    if (depth == 5) return;
    for (std::uint32_t i = 0; i < 10; ++i) {
        std::string name = Name("d", i, rng);
        int child = MakeDir(dir, name.c_str());
        ++dirs;
        FillTree(child, depth + 1, rng, dirs, files);
        close(child);
    }
}

void MakeTree(int base) {
    if (Stamped(base, "tree")) return;
    std::fprintf(stderr, "make_fixtures: building tree/ (takes a minute or more)\n");
    Lcg rng{42};
    std::uint64_t dirs = 0, files = 0;
    int root = MakeDir(base, "tree");
    FillTree(root, 0, rng, dirs, files);
    close(root);
    Stamp(base, "tree");
    std::fprintf(stderr, "make_fixtures: tree/ has %llu directories and %llu files\n",
                 static_cast<unsigned long long>(dirs), static_cast<unsigned long long>(files));
}

// 2,000 levels of a 40-character name: the deepest path is about 82,000
// bytes, twenty times PATH_MAX. One small file per level.
void MakeChain(int base) {
    if (Stamped(base, "chain")) return;
    std::fprintf(stderr, "make_fixtures: building chain/\n");
    int dir = MakeDir(base, "chain");
    for (int level = 0; level < 2000; ++level) {
        MakeFile(dir, "file", static_cast<std::uint64_t>(level));
        int next = MakeDir(dir, "a-directory-name-of-forty-characters-xyz");
        close(dir);
        dir = next;
    }
    close(dir);
    Stamp(base, "chain");
}

// Every level of the chain keeps a sibling pending, so a walk has a parent
// at every level whose directory it must come back to: far more than any
// budget of kept descriptors.
void MakeComb(int base) {
    if (Stamped(base, "comb")) return;
    std::fprintf(stderr, "make_fixtures: building comb/\n");
    const std::string chain(200, 'c');
    const std::string sibling(200, 's');
    int dir = MakeDir(base, "comb");
    for (int level = 0; level < 3000; ++level) {
        close(MakeDir(dir, sibling.c_str()));
        int next = MakeDir(dir, chain.c_str());
        close(dir);
        dir = next;
    }
    close(dir);
    Stamp(base, "comb");
}

void MakeFlat(int base) {
    if (Stamped(base, "flat")) return;
    std::fprintf(stderr, "make_fixtures: building flat/\n");
    Lcg rng{7};
    int dir = MakeDir(base, "flat");
    for (std::uint32_t i = 0; i < 200000; ++i) {
        MakeFile(dir, Name("file", i, rng).c_str(), rng.Next() % 65537);
    }
    close(dir);
    Stamp(base, "flat");
}

// Three levels of 100 directories, ten empty files in each of the
// 1,000,000 at the bottom: what a large disk holds, inodes only. Built once
// (an interrupted build starts again where the names exist already).
void MakeHuge(int base) {
    if (Stamped(base, "huge")) return;
    std::fprintf(stderr, "make_fixtures: building huge/ (10,000,000 files: about ten minutes)\n");
    Lcg rng{10};
    int root = MakeDir(base, "huge");
    for (std::uint32_t a = 0; a < 100; ++a) {
        int da = MakeDir(root, Name("d", a, rng).c_str());
        for (std::uint32_t b = 0; b < 100; ++b) {
            int db = MakeDir(da, Name("d", b, rng).c_str());
            for (std::uint32_t c = 0; c < 100; ++c) {
                int dc = MakeDir(db, Name("d", c, rng).c_str());
                for (std::uint32_t f = 0; f < 10; ++f) MakeFile(dc, Name("f", f, rng).c_str(), 0);
                close(dc);
            }
            close(db);
        }
        close(da);
        std::fprintf(stderr, "make_fixtures: huge/ %u%%\n", a + 1);
    }
    close(root);
    Stamp(base, "huge");
}

}  // namespace

int main(int argc, char** argv) {
    const bool huge = argc == 3 && std::strcmp(argv[2], "huge") == 0;
    if (argc != 2 && !huge) {
        std::fprintf(stderr, "usage: make_fixtures DIR [huge]\n");
        return 2;
    }
    if (mkdir(argv[1], 0755) != 0 && errno != EEXIST) Fail(argv[1]);
    int base = OpenDir(AT_FDCWD, argv[1]);
    MakeChain(base);
    MakeComb(base);
    MakeFlat(base);
    MakeTree(base);
    if (huge) MakeHuge(base);
    close(base);
    return 0;
}
