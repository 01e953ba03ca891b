#include "scan/posix_listing_source.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scan/descriptor_cache.h"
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

// Only files with several names need their identity kept; the device goes
// into the kernel's own 32-bit form (12 bits major, 20 minor), which loses
// nothing.
LinkIdentity LinkOf(const struct stat& st) {
    if (st.st_nlink <= 1 || S_ISDIR(st.st_mode)) return {};
    const auto device = static_cast<std::uint32_t>((major(st.st_dev) << 20) | minor(st.st_dev));
    const auto links =
        st.st_nlink > 0xffffffffu ? 0xffffffffu : static_cast<std::uint32_t>(st.st_nlink);
    return {static_cast<std::uint64_t>(st.st_ino), device, links};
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
        // Separators after a cut would make the next piece absolute.
        start = path.find_first_not_of('/', end);
        if (start == std::string::npos) start = path.size();
    }
    return base == AT_FDCWD ? open(".", kOpenFlags) : base;
}

}  // namespace

int OpenDirectory(const std::string& path) {
    if (path.size() < PATH_MAX) return open(path.c_str(), kOpenFlags);
    return OpenLongPath(path);
}

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) close(fd_);
}

bool IdentifyDirectory(int fd, DirectoryId& id) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    return true;
}

namespace {

std::atomic<bool> gHaveOpenat2{true};

// Kernels before 5.8 do not report STATX_ATTR_MOUNT_ROOT: a device other
// than the parent's tells a mount of another file system there too (a bind
// mount of the same one is then not seen, as it could not be).
bool IsMountRoot(int parentFd, int fd, ChildOpening opening) {
    struct statx stx;
    if (statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, 0, &stx) != 0) return false;
    if (opening != ChildOpening::kAsBeforeLinux56 &&
        (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
        (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0) {
        return true;
    }
    struct stat parent;
    if (fstat(parentFd, &parent) != 0) return false;
    return makedev(stx.stx_dev_major, stx.stx_dev_minor) != parent.st_dev;
}

}  // namespace

int OpenChildDirectory(int parentFd, std::string_view name, bool& mountPoint,
                       ChildOpening opening) {
    mountPoint = false;
    // A listed name is one component; anything else would let a caller walk
    // out of the parent.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) {
        errno = EINVAL;
        return -1;
    }
    std::string child(name);
    if (opening == ChildOpening::kOpenat2 && gHaveOpenat2.load(std::memory_order_relaxed)) {
        struct open_how how {};
        how.flags = static_cast<std::uint64_t>(kOpenFlags | O_NOFOLLOW);
        how.resolve = RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH;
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
    // One name opened without following it is as safe; only the mount has to
    // be checked afterwards.
    int fd = openat(parentFd, child.c_str(), kOpenFlags | O_NOFOLLOW);
    if (fd >= 0 && IsMountRoot(parentFd, fd, opening)) {
        close(fd);
        mountPoint = true;
        errno = EXDEV;
        return -1;
    }
    return fd;
}

int Reopen(int baseFd, std::span<ReopenStep> steps, ChildOpening how) {
    int cur = baseFd;
    auto closeKept = [&](std::size_t upTo) {
        for (std::size_t j = 0; j < upTo; ++j) {
            if (steps[j].fd >= 0) close(steps[j].fd);
            steps[j].fd = -1;
        }
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        ReopenStep& step = steps[i];
        int next;
        bool mountPoint = false;
        if (i == 0 && baseFd < 0) {
            next = OpenDirectory(std::string(step.name));
        } else {
            next = OpenChildDirectory(cur, step.name, mountPoint, how);
        }
        int error = errno;
        DirectoryId id;
        if (next >= 0 && (!IdentifyDirectory(next, id) || !(id == step.id))) {
            close(next);
            next = -1;
            error = ESTALE;
        }
        if (cur != baseFd && !steps[i - 1].keep) close(cur);
        if (next < 0) {
            closeKept(i);
            errno = error;
            return -1;
        }
        cur = next;
        if (step.keep) step.fd = next;
    }
    return cur;
}

bool OutOfDescriptors(int error) { return error == EMFILE || error == ENFILE; }

namespace {

// Standard streams, output files, and a window's own connections.
constexpr long kKeptByProgram = 24;
// Under a low limit the guess above would leave nothing to keep, and every
// directory would be opened again from the root: a walk's time would grow
// with the square of its depth. There the count of what is open is taken
// instead, with room for what a run opens after its source (the data file,
// the report, the export) and for what each reading thread holds at once
// beside the kept ones (a parent opened again, the child, a CACHEDIR.TAG).
constexpr long kOpenedLater = 3;
constexpr long kPerThread = 3;

long OpenFileLimit() {
    struct rlimit rl;
    if (getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return -1;
    return static_cast<long>(std::min<rlim_t>(rl.rlim_cur, 1 << 30));
}

// Descriptors in use below `limit`, where every new one must fit. Asked only
// under a low limit, so the count is a few hundred calls at most.
long OpenDescriptors(long limit) {
    long open = 0;
    for (int fd = 0; fd < limit; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) ++open;
    }
    return open;
}

}  // namespace

int HeldDescriptorBudget(int wanted, unsigned readers) {
    long limit = OpenFileLimit();
    if (limit < 0) return wanted;
    // The walk's own thread reads too.
    const long threads = static_cast<long>(readers) + 1;
    long room = limit - kKeptByProgram - 2 * threads;
    if (room < wanted) {
        room = std::max(room, limit - OpenDescriptors(limit) - kOpenedLater - kPerThread * threads);
    }
    return static_cast<int>(std::clamp<long>(room, 0, std::max(wanted, 0)));
}

unsigned ReadersForDescriptorLimit(unsigned wanted) {
    long limit = OpenFileLimit();
    if (limit < 0) return wanted;
    long most = (limit - kKeptByProgram) / 4;
    if (most < static_cast<long>(wanted)) {
        // Each reader, as the walk's thread, needs its own and one kept.
        const long free = limit - OpenDescriptors(limit) - kOpenedLater - (kPerThread + 1);
        most = std::max(most, free / (kPerThread + 1));
    }
    return static_cast<unsigned>(std::clamp<long>(most, 0, wanted));
}

void NoteOpenFailure(Listing& out, int error, bool child) {
    if (out.mountPoint) return;
    if (child && (error == ENOENT || error == ENOTDIR)) return;
    out.readError = error;
}

bool ReadNames(int fd, Listing& out) {
    out.Clear();
    alignas(8) static thread_local char buffer[64 * 1024];
    for (bool first = true;; first = false) {
        long n = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (first && n > static_cast<long>(sizeof buffer / 2)) {
            // A large directory: room for it at once from its size, rather
            // than growing by copies through 200,000 entries. File systems
            // give a directory's size as its records take on disk (ext4:
            // about 48 bytes an entry of a 23-byte name), or less (tmpfs: 20
            // bytes an entry); past the guess, the arrays grow as before.
            struct stat st;
            if (fstat(fd, &st) == 0 && st.st_size > 0) {
                const auto bytes = static_cast<std::size_t>(st.st_size);
                out.Reserve(bytes / 40, bytes / 4 * 3);
            }
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            out.Clear();
            errno = error;
            return false;
        }
        for (long off = 0; off < n;) {
            auto* d = reinterpret_cast<LinuxDirent64*>(buffer + off);
            off += d->d_reclen;
            // The name field runs to the record's end, padded with NULs;
            // Add cuts it and leaves the dots out.
            std::size_t field = d->d_reclen - offsetof(LinuxDirent64, d_name);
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
            out.Add(std::string_view(d->d_name, field), attrs, 0);
        }
    }
    out.SortByName();
    return true;
}

void StatRange(int fd, Listing& out, std::size_t from, std::size_t to) noexcept {
    // No allocation, so a thread helping with another's chunk cannot run
    // out of memory here.
    for (std::size_t i = from; i < to; ++i) {
        SearchEntry e = out.At(i);
        if ((e.attributes & attributes::kUnread) == 0) continue;
        struct stat st;
        int statted = -1;
        if (e.name.size() <= NAME_MAX) {
            statted = fstatat(fd, out.TerminatedName(i), &st, AT_SYMLINK_NOFOLLOW);
        } else {
            errno = ENAMETOOLONG;
        }
        if (statted == 0) {
            out.Set(i, AttributesFromMode(st.st_mode), static_cast<std::uint64_t>(st.st_size),
                    static_cast<std::uint64_t>(st.st_blocks) * 512, LinkOf(st));
            out.SetModified(i, static_cast<FileTime>(st.st_mtim.tv_sec));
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

bool HoldsCacheTag(int fd, std::string_view name) {
    if (name.size() > NAME_MAX) return false;
    std::string path(name);
    path += '/';
    path += kCacheTagName;
    // Non-blocking: a FIFO named like the tag must not hang the walk.
    UniqueFd tag(openat(fd, path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (tag.Get() < 0 || fstat(tag.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    char start[kCacheTagSignature.size()];
    std::size_t got = 0;
    while (got < sizeof start) {
        const ssize_t n = read(tag.Get(), start + got, sizeof start - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return IsCacheTag(std::string_view(start, got));
}

void MarkExcluded(int fd, const Exclusions& exclusions, std::string_view below, Listing& out) {
    exclusions.MarkExcluded(below, out,
                            [fd](std::string_view name) { return HoldsCacheTag(fd, name); });
}

bool ReadOpenDirectory(int fd, Listing& out, const Exclusions* exclusions, std::string_view below) {
    if (!ReadNames(fd, out)) return false;
    if (exclusions != nullptr) MarkExcluded(fd, *exclusions, below, out);
    StatRange(fd, out, 0, out.Size());
    out.Finish();
    return true;
}

namespace {

// The sequential source. Every directory it lends is a record, recycled with
// its listing's room. One with subdirectories is also what its children point
// to: their way back to an open ancestor once its own descriptor was given
// back. Parents' descriptors are kept in the cache while children remain, so
// the directories the walk is working in keep theirs.
class SystemSource final : public ListingSource {
  public:
    explicit SystemSource(const SystemSourceOptions& options)
        : cache_(HeldDescriptorBudget(options.heldDescriptors, 0)),
          beforeOpen_(options.beforeOpen),
          afterOpen_(options.afterOpen),
          beforeReopen_(options.beforeReopen),
          childOpening_(options.childOpening) {
        spare_.reserve(kSpareRecords);
    }

    ~SystemSource() override {
        cache_.GiveBackAll();
        for (Record* r : spare_) delete r;
    }

  private:
    ListingLease Open(const std::string& path, const ListingLease* parentLease,
                      std::string_view name) override {
        Record* parent = static_cast<Record*>(Lent(parentLease));
        Record& r = NewRecord();
        // From here the lease gives the record back on every way out.
        ListingLease lease = Lend(r);
        Listing& out = r.listing;
        out.Clear();
        bool mountPoint = false;
        int error = 0;
        int opened = -1;
        for (int attempt = 0;; ++attempt) {
            if (parent) {
                if (beforeOpen_) beforeOpen_(parent->depth + 1, name);
                cache_.Plan(parent, plan_);
                if (beforeReopen_ && !plan_.chain.empty()) beforeReopen_(plan_.chain.size());
                opened = DescriptorCache::OpenChild(plan_, name, mountPoint, childOpening_);
                error = opened < 0 ? errno : 0;
                cache_.Settle(plan_, true);
            } else {
                opened = OpenDirectory(path);
                error = opened < 0 ? errno : 0;
            }
            if (opened >= 0 || !OutOfDescriptors(error) || !shortage_.TryAgain(attempt)) break;
            // Out of descriptors: a directory is never taken for empty for
            // want of a descriptor while one can be had.
            cache_.ShrinkAndGiveBackAll();
            if (shortage_.Waits(attempt)) ShortagePatience::Wait();
        }
        UniqueFd fd(opened);
        if (parent) cache_.ChildOpened(*parent);
        // A mount point is found, not descended, like a drive boundary.
        out.mountPoint = mountPoint;
        if (fd.Get() < 0) {
            if (!mountPoint) NoteOpenFailure(out, error, parent != nullptr);
            return lease;
        }
        if (parent && afterOpen_) afterOpen_(parent->depth + 1, name);
        const Exclusions* exclusions = Excluding();
        const std::string below = exclusions != nullptr && exclusions->NeedsPaths()
                                      ? PathBelowRoot(parent, name)
                                      : std::string();
        if (!ReadOpenDirectory(fd.Get(), out, exclusions, below)) {
            NoteOpenFailure(out, errno, parent != nullptr);
        }
        if (out.Subdirectories() == 0) {
            if (close(fd.Release()) != 0) r.closeFailed = true;
            return lease;
        }
        // Only a directory with subdirectories is a way back for children.
        r.name.assign(parent ? name : std::string_view(path));
        r.parent = parent;
        if (parent) ++parent->refs;
        r.depth = parent ? parent->depth + 1 : 0;
        r.unopened = out.Subdirectories();
        IdentifyDirectory(fd.Get(), r.id);
        cache_.Keep(r, fd.Release());
        return lease;
    }

    bool TakeBack(ListedDirectory& directory) noexcept override {
        bool ok = true;
        Record* r = static_cast<Record*>(&directory);
        // A child keeps its parent's record: given back in any order, records
        // go children first.
        while (r != nullptr && --r->refs == 0) {
            cache_.GiveBack(*r);
            ok = ok && !r->closeFailed;
            Record* parent = r->Parent();
            Recycle(r);
            r = parent;
        }
        if (r != nullptr && r->closeFailed.exchange(false)) ok = false;
        return ok;
    }

  private:
    struct Record final : ListedDirectory, CachedDirectory {
        int refs = 0;  // its lease's and its children's
        std::size_t depth = 0;
        Record* Parent() const { return static_cast<Record*>(parent); }
    };

    // A record lent once, with no parent and nothing kept.
    Record& NewRecord() {
        Record* r;
        if (spare_.empty()) {
            r = new Record;
        } else {
            r = spare_.back();
            spare_.pop_back();
        }
        r->refs = 1;
        r->depth = 0;
        r->unopened = 0;
        return *r;
    }
    void Recycle(Record* r) noexcept {
        r->parent = nullptr;
        r->closeFailed = false;
        if (spare_.size() < kSpareRecords) {
            spare_.push_back(r);  // within the room reserved: cannot throw
        } else {
            delete r;
        }
    }

    static constexpr std::size_t kSpareRecords = 64;
    DescriptorCache cache_;
    ShortagePatience shortage_;
    BeforeOpenHook beforeOpen_;
    BeforeOpenHook afterOpen_;
    std::function<void(std::size_t)> beforeReopen_;
    ChildOpening childOpening_;
    std::vector<Record*> spare_;
    ReopenPlan plan_;
};

}  // namespace

std::unique_ptr<ListingSource> MakeSystemSource(const SystemSourceOptions& options) {
    return std::make_unique<SystemSource>(options);
}

}  // namespace tolvane::posix

namespace tolvane {
std::unique_ptr<ListingSource> MakeSystemListingSource() { return posix::MakeSystemSource({}); }
}  // namespace tolvane
