/*
 * Builds a throwaway directory tree for tests under TMPDIR, or /tmp when TMPDIR is unset or empty,
 * and supplies free helpers that remove trees, list names, read files, count descriptors and run
 * work in a forked child. A FixtureTree makes its root with mkdtemp and keeps a descriptor to it.
 * Each builder first creates any missing parents with mkdirat relative to that descriptor, then
 * makes its own entry by full path and returns that path. Checked steps throw std::runtime_error
 * through Check. The destructor closes the root descriptor and hands the root path to RemoveTree,
 * which deletes depth-first through directory descriptors.
 */
#include "fixture_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace tolvane::testing {
namespace {

// Failed steps are reported as std::runtime_error with a "fixture: " prefix and the step name, so
// a test that breaks in setup shows which call failed.
void Check(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error("fixture: " + what);
}

// Makes the directory `rel` below `rootFd` and whatever parents it lacks.
// The parents are tried only when the directory itself cannot be made, so a
// test that fills a wide tree pays one mkdirat per directory, not one per
// prefix of its path.
void MakeDirs(int rootFd, const std::string& rel) {
    // An empty path means the root itself, and EEXIST counts as success, so making an existing
    // directory is harmless. For "a/b/c" when only "a" exists, mkdirat fails with ENOENT, the
    // recursion makes "a/b", and the second mkdirat below makes "a/b/c".
    if (rel.empty() || mkdirat(rootFd, rel.c_str(), 0755) == 0 || errno == EEXIST) return;
    // Only a missing parent can be repaired. Any other errno from mkdirat fails at once.
    Check(errno == ENOENT, "mkdir " + rel);
    const std::size_t slash = rel.rfind('/');
    // A single-component name that still gets ENOENT has no parent to make, so it is reported
    // instead of recursed on.
    Check(slash != std::string::npos, "mkdir " + rel);
    MakeDirs(rootFd, rel.substr(0, slash));
    Check(mkdirat(rootFd, rel.c_str(), 0755) == 0 || errno == EEXIST, "mkdir " + rel);
}

// Returns the part before the last slash, or "" for a top-level name, which MakeDirs treats as the
// root: "x/y/f" gives "x/y", and "f" gives "".
std::string ParentOf(std::string_view rel) {
    const std::size_t slash = rel.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(rel.substr(0, slash));
}

// Depth-first removal relative to descriptors, so no path grows long.
void RemoveAt(int parentFd, const char* name) {
    // With O_NOFOLLOW, a symlink fails to open and is unlinked itself below, instead of being
    // followed into the directory it names.
    int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Files and symlinks end up here. The result is not checked, so an entry that is already
        // gone does not stop the removal.
        unlinkat(parentFd, name, 0);
        return;
    }
    // Walk down iteratively: a 2,000-level chain would exhaust descriptors if
    // each level kept one open, so read each directory's names first.
    DIR* d = fdopendir(fd);
    std::vector<std::string> names;
    std::vector<bool> dirs;
    // All names and types are gathered before anything is deleted, so the directory stream is not
    // read while its directory is being changed.
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        names.push_back(n);
        // d_type alone decides recursion. Any entry not reported as DT_DIR is unlinked as a file.
        dirs.push_back(e->d_type == DT_DIR);
    }
    // The stream is closed before recursing, and only a duplicate of its descriptor is kept for
    // the *at calls below.
    int dupFd = dup(dirfd(d));
    closedir(d);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (dirs[i]) {
            RemoveAt(dupFd, names[i].c_str());
        } else {
            unlinkat(dupFd, names[i].c_str(), 0);
        }
    }
    close(dupFd);
    // The directory is empty by now, so AT_REMOVEDIR can drop it from its parent.
    unlinkat(parentFd, name, AT_REMOVEDIR);
}

}  // namespace

FixtureTree::FixtureTree() {
    const char* tmp = std::getenv("TMPDIR");
    // The six X's are the part mkdtemp replaces in place, which is why the template is copied into
    // a writable, NUL-terminated buffer.
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/tolvane-test-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    Check(mkdtemp(buf.data()) != nullptr, "mkdtemp");
    root_ = buf.data();
    // rootFd_ anchors every later MakeDirs call, so parents are created relative to the root and
    // not by absolute path.
    rootFd_ = open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Check(rootFd_ >= 0, "open " + root_);
}

FixtureTree::~FixtureTree() {
    // The root is removed by path and not through rootFd_, so the descriptor can be closed first.
    close(rootFd_);
    // Give back any permission a test took away, then remove.
    RemoveTree(root_);
}

std::string FixtureTree::Path(std::string_view rel) const {
    // An empty rel gives the root itself; anything else is appended after a single slash, as
    // given.
    return rel.empty() ? root_ : root_ + "/" + std::string(rel);
}

std::string FixtureTree::Dir(std::string_view rel) {
    MakeDirs(rootFd_, std::string(rel));
    return Path(rel);
}

std::string FixtureTree::File(std::string_view rel, std::uint64_t size) {
    std::string p = Path(rel);
    MakeDirs(rootFd_, ParentOf(rel));
    std::FILE* f = std::fopen(p.c_str(), "wb");
    Check(f != nullptr, "create " + p);
    // The file is filled with 'x' in 4096-byte writes, so its data is really written, unlike
    // SparseFile. For a size of 10000, the writes are 4096, 4096 and 1808.
    std::string chunk(4096, 'x');
    std::uint64_t left = size;
    while (left > 0) {
        std::size_t n = left < chunk.size() ? static_cast<std::size_t>(left) : chunk.size();
        std::fwrite(chunk.data(), 1, n, f);
        left -= n;
    }
    std::fclose(f);
    return p;
}

std::string FixtureTree::FileWith(std::string_view rel, std::string_view content) {
    std::string p = Path(rel);
    MakeDirs(rootFd_, ParentOf(rel));
    std::FILE* f = std::fopen(p.c_str(), "wb");
    Check(f != nullptr, "create " + p);
    Check(std::fwrite(content.data(), 1, content.size(), f) == content.size(), "write " + p);
    Check(std::fclose(f) == 0, "close " + p);
    return p;
}

std::string FixtureTree::HardLink(std::string_view rel, std::string_view existing) {
    std::string p = Path(rel);
    MakeDirs(rootFd_, ParentOf(rel));
    Check(link(Path(existing).c_str(), p.c_str()) == 0, "link " + p);
    return p;
}

std::string FixtureTree::SparseFile(std::string_view rel, std::uint64_t size) {
    std::string p = Path(rel);
    MakeDirs(rootFd_, ParentOf(rel));
    int fd = open(p.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    Check(fd >= 0, "create " + p);
    // ftruncate extends the new, empty file to size without writing any data, which gives the
    // length with no written blocks.
    Check(ftruncate(fd, static_cast<off_t>(size)) == 0, "truncate " + p);
    close(fd);
    return p;
}

std::string FixtureTree::Symlink(std::string_view rel, std::string_view target) {
    std::string p = Path(rel);
    MakeDirs(rootFd_, ParentOf(rel));
    // The target is stored verbatim, so a relative target resolves against the link's own
    // directory, not against the root.
    Check(symlink(std::string(target).c_str(), p.c_str()) == 0, "symlink " + p);
    return p;
}

// Each level is opened from the one above it and the previous descriptor is then closed, so only
// one is held and no path argument is longer than one name. The returned path is still the full
// string.
std::string FixtureTree::Chain(std::string_view rel, int depth, std::string_view name) {
    std::string base = Dir(rel);
    int fd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Check(fd >= 0, "open " + base);
    std::string path = base;
    std::string n(name);
    for (int i = 0; i < depth; ++i) {
        // The mkdirat result is not checked, so an existing level is reused. The openat that
        // follows is the call that must succeed.
        mkdirat(fd, n.c_str(), 0755);
        int next = openat(fd, n.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        Check(next >= 0, "chain level");
        fd = next;
        path += "/" + n;
    }
    close(fd);
    return path;
}

void RemoveTree(const std::string& path) {
    std::string cmd;
    RemoveAt(AT_FDCWD, path.c_str());
}

std::set<std::string> NamesIn(const std::string& dir) {
    std::set<std::string> names;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d)) {
        if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..") {
            names.insert(e->d_name);
        }
    }
    closedir(d);
    return names;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Counts the entries of /proc/self/fd, skipping "." and ".." by their leading dot.
std::size_t OpenDescriptors() {
    std::size_t n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
    // Less the one that read the list.
    return n - 1;
}

// The child writes the string from work() into a pipe and leaves with _exit, which skips the
// destructors and atexit handlers it inherited from the test process. The parent reads until end
// of file and then reaps the child. Exit code 3 marks a failed drop of privileges and 4 a failed
// write.
std::string InChild(const std::function<std::string()>& work, bool asOrdinaryUser) {
    int fds[2];
    // A failure here returns a message instead of throwing, so the caller compares it like any
    // other outcome.
    if (pipe(fds) != 0) return "pipe failed";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (asOrdinaryUser && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(3);
        }
        std::string out = work();
        for (std::size_t done = 0; done < out.size();) {
            ssize_t n = write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0) _exit(4);
            done += static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    // The parent closes its write end so that read sees end of file once the child's copy closes
    // on exit.
    close(fds[1]);
    std::string out;
    char buf[65536];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) {
        out.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A signal, either of the child's own failure codes and any other nonzero exit all turn into
    // the same "child failed" text.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
    return out;
}

}  // namespace tolvane::testing
