#include "scan/posix_listing_source.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>

#include "scan/directory_search.h"

namespace tolvane::posix {
namespace {

constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;

struct LinuxDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

std::uint32_t AttributesFromMode(mode_t mode) {
    if (S_ISDIR(mode)) return attributes::kDirectory;
    if (S_ISLNK(mode)) return attributes::kReparsePoint;
    return attributes::kArchive;
}

// A path too long for one system call is opened a piece at a time, each
// piece shorter than PATH_MAX and cut at a separator.
int OpenLongPath(const std::string& path) {
    std::size_t start = 0;
    int base = AT_FDCWD;
    if (!path.empty() && path[0] == '/') {
        base = open("/", kOpenFlags);
        if (base < 0) return -1;
        start = 1;
    }
    while (start < path.size()) {
        std::size_t end = path.size();
        if (end - start >= PATH_MAX) {
            end = path.rfind('/', start + PATH_MAX - 1);
            if (end == std::string::npos || end <= start) {
                if (base != AT_FDCWD) close(base);
                errno = ENAMETOOLONG;
                return -1;
            }
        }
        std::string piece = path.substr(start, end - start);
        int next = openat(base, piece.c_str(), kOpenFlags);
        int saved = errno;
        if (base != AT_FDCWD) close(base);
        if (next < 0) {
            errno = saved;
            return -1;
        }
        base = next;
        start = end + 1;
    }
    return base == AT_FDCWD ? open(".", kOpenFlags) : base;
}

}  // namespace

int OpenDirectory(int baseFd, std::string_view name, const std::string& path) {
    if (baseFd >= 0 && !name.empty()) {
        std::string child(name);
        return openat(baseFd, child.c_str(), kOpenFlags | O_NOFOLLOW);
    }
    if (path.size() < PATH_MAX) return open(path.c_str(), kOpenFlags);
    return OpenLongPath(path);
}

namespace {

std::atomic<bool> gHaveOpenat2{true};

bool IsMountRoot(int fd) {
    struct statx stx;
    if (statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, 0, &stx) != 0) return false;
    return (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
           (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

}  // namespace

int OpenChildDirectory(int parentFd, std::string_view name, const std::string& path,
                       bool& mountPoint) {
    mountPoint = false;
    if (parentFd >= 0 && !name.empty() && gHaveOpenat2.load(std::memory_order_relaxed)) {
        std::string child(name);
        struct open_how how {};
        how.flags = static_cast<std::uint64_t>(kOpenFlags | O_NOFOLLOW);
        how.resolve = RESOLVE_NO_XDEV;
        long fd = syscall(SYS_openat2, parentFd, child.c_str(), &how, sizeof how);
        if (fd >= 0) return static_cast<int>(fd);
        if (errno == EXDEV) {
            mountPoint = true;
            return -1;
        }
        if (errno != ENOSYS && errno != EPERM) return -1;
        // An older kernel, or a sandbox that refuses the call.
        gHaveOpenat2.store(false, std::memory_order_relaxed);
    }
    int fd = OpenDirectory(parentFd, name, path);
    if (fd >= 0 && IsMountRoot(fd)) {
        close(fd);
        mountPoint = true;
        return -1;
    }
    return fd;
}

void NoteOpenFailure(Listing& out, int error, bool child) {
    if (out.mountPoint) return;
    if (child && (error == ENOENT || error == ENOTDIR)) return;
    out.readError = error;
}

bool ReadNames(int fd, Listing& out) {
    out.Clear();
    alignas(8) static thread_local char buffer[64 * 1024];
    for (;;) {
        long n = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            out.Clear();
            out.readError = error;
            return false;
        }
        for (long off = 0; off < n;) {
            auto* d = reinterpret_cast<LinuxDirent64*>(buffer + off);
            off += d->d_reclen;
            std::size_t field = d->d_reclen - offsetof(LinuxDirent64, d_name);
            std::string_view name = TrimAtNul(std::string_view(d->d_name, field));
            if (name == "." || name == "..") continue;
            std::uint32_t attrs;
            switch (d->d_type) {
                case DT_DIR:
                    attrs = attributes::kDirectory;
                    break;
                case DT_UNKNOWN:
                    attrs = attributes::kUnread;
                    break;
                case DT_LNK:
                    attrs = attributes::kReparsePoint | attributes::kUnread;
                    break;
                default:
                    attrs = attributes::kArchive | attributes::kUnread;
                    break;
            }
            out.Add(name, attrs, 0);
        }
    }
    out.SortByName();
    return true;
}

void StatRange(int fd, Listing& out, std::size_t from, std::size_t to) {
    std::string name;
    for (std::size_t i = from; i < to; ++i) {
        SearchEntry e = out.At(i);
        if ((e.attributes & attributes::kUnread) == 0) continue;
        name.assign(e.name);
        struct stat st;
        if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            out.Set(i, AttributesFromMode(st.st_mode), static_cast<std::uint64_t>(st.st_size));
        } else if (errno == ENOENT) {
            out.Set(i, attributes::kVanished, 0);
        } else {
            // Listed but not statable (a directory we may read but not search):
            // it still counts as a file, of unknown size, and the walk says so.
            const int error = errno;
            std::uint32_t attrs = e.attributes & ~attributes::kUnread;
            out.Set(i, attrs == 0 ? attributes::kArchive : attrs, 0, error);
        }
    }
}

void ReadOpenDirectory(int fd, Listing& out) {
    if (!ReadNames(fd, out)) return;
    StatRange(fd, out, 0, out.Size());
    out.Finish();
}

namespace {

// Keeps a directory's descriptor while subdirectories remain to be opened
// relative to it, up to a budget; past the budget children are opened by path.
class SystemSource final : public ListingSource {
  public:
    void Read(const std::string& path, Listing* parent, std::string_view name,
              Listing& out) override {
        out.Clear();
        int parentFd = parent ? static_cast<int>(parent->handle) : -1;
        bool mountPoint = false;
        int fd = parent ? OpenChildDirectory(parentFd, name, path, mountPoint)
                        : OpenDirectory(-1, {}, path);
        const int openError = errno;
        if (parent && parentFd >= 0 && parent->subdirectoriesLeft > 0 &&
            --parent->subdirectoriesLeft == 0) {
            ReleaseHandle(*parent);
        }
        // A mount point is found, not descended, like a drive boundary.
        out.mountPoint = mountPoint;
        if (fd < 0) {
            NoteOpenFailure(out, openError, parent != nullptr);
            return;
        }
        ReadOpenDirectory(fd, out);
        if (out.Subdirectories() > 0 && held_ < kHeldBudget) {
            out.handle = fd;
            out.subdirectoriesLeft = out.Subdirectories();
            ++held_;
        } else if (close(fd) != 0) {
            out.closeFailed = true;
        }
    }

    bool Release(Listing& listing) override {
        ReleaseHandle(listing);
        bool ok = !listing.closeFailed;
        listing.closeFailed = false;
        return ok;
    }

  private:
    void ReleaseHandle(Listing& listing) {
        if (listing.handle < 0) return;
        if (close(static_cast<int>(listing.handle)) != 0) listing.closeFailed = true;
        listing.handle = -1;
        --held_;
    }

    static constexpr int kHeldBudget = 256;
    int held_ = 0;
};

}  // namespace
}  // namespace tolvane::posix

namespace tolvane {
std::unique_ptr<ListingSource> MakeSystemListingSource() {
    return std::make_unique<posix::SystemSource>();
}
}  // namespace tolvane
