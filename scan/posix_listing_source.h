// Linux directory reading: openat2 + getdents64 + one fstatat per
// non-directory. Kept apart so the read-ahead pool can call it from workers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "scan/directory_search.h"
#include "scan/exclusions.h"
#include "scan/listing.h"

namespace tolvane::posix {

// Which directory a descriptor is. A directory opened again later (its
// descriptor was given back) must still be this one, so a directory swapped
// for another between its listing and its opening is noticed.
struct DirectoryId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const DirectoryId&) const = default;
};
bool IdentifyDirectory(int fd, DirectoryId& id);

// Opens a directory for reading by its path; a path past PATH_MAX is opened in
// pieces. Returns -1 on failure. Only for a directory the user named (a walk's
// root): a directory found below it is opened with OpenChildDirectory.
int OpenDirectory(const std::string& path);

// How children are opened: with openat2, which refuses to cross a mount, or
// as on a kernel without it (a sandbox refusing the call), where the mount is
// checked after the opening; or as on a kernel before 5.6, which reports no
// STATX_ATTR_MOUNT_ROOT either. Sources choose the last two only for tests;
// the first falls back to the second by itself when refused.
enum class ChildOpening { kOpenat2, kWithoutOpenat2, kAsBeforeLinux56 };

// Opens the subdirectory `name` of the open directory `parentFd`: that one
// name, never through a link and never onto another file system. Returns -1
// (errno set) when it cannot be opened, and sets `mountPoint` when it is the
// root of another mount: such a directory is found but never descended, as a
// drive boundary would be.
int OpenChildDirectory(int parentFd, std::string_view name, bool& mountPoint,
                       ChildOpening how = ChildOpening::kOpenat2);

// A descriptor closed on every way out, so an error thrown while a directory
// is read (out of memory) leaks none.
class UniqueFd {
  public:
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd();
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int Get() const { return fd_; }
    int Release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

// One directory on the way from an open ancestor down to a directory whose
// descriptor was given back.
struct ReopenStep {
    // Its name in its parent; the first step's is a path when there is no
    // open ancestor (the walk's root, opened again by its path).
    std::string_view name;
    DirectoryId id;  // what it was when it was first opened
    bool keep = false;
    int fd = -1;  // out: its descriptor when `keep`, the caller's to close
};

// Opens each step in turn, one name at a time from `baseFd` (-1: the first
// step by its path), each checked to be the directory it was. Returns the last
// step's descriptor (also in its `fd` when kept), or -1 with errno: ESTALE
// when a directory is no longer the one listed, ELOOP when it became a link,
// EXDEV when something was mounted on it; no descriptor is then left open.
int Reopen(int baseFd, std::span<ReopenStep> steps, ChildOpening how = ChildOpening::kOpenat2);

// Too many open files, in this process or in the system.
bool OutOfDescriptors(int error);

// Descriptors a source may keep open for parents: `wanted`, fewer when the
// open-file limit leaves less room beside `readers` threads that each open
// up to two at once and what the rest of the program keeps open.
int HeldDescriptorBudget(int wanted, unsigned readers);
// Threads worth starting to read directories under the open-file limit; 0
// when it leaves room for the walk's own reading alone.
unsigned ReadersForDescriptorLimit(unsigned wanted);

// Records why a directory could not be opened or read in `out.readError`. A
// child (one met in its parent's listing) that is gone or no longer a
// directory vanished between the two reads, or while it was read (getdents
// answers ENOENT once it is removed), which is no error; a mount point is
// none either.
void NoteOpenFailure(Listing& out, int error, bool child);

// Reads the names and types of the open directory into `out`, sorted by name,
// without sizes (entries that need a stat carry kUnread). False (errno set)
// when the directory could not be read; `out` is then empty, and the caller
// notes the reason (NoteOpenFailure).
bool ReadNames(int fd, Listing& out);

// Reads the sizes (and unknown types) of entries [from, to). Several threads
// may size disjoint ranges of one listing. An entry gone since the listing is
// marked vanished; one that cannot be stat'ed keeps the reason.
void StatRange(int fd, Listing& out, std::size_t from, std::size_t to) noexcept;

// Whether the directory `name` in the open directory `fd` holds a valid
// CACHEDIR.TAG (a regular file, never reached through a link at its own name).
bool HoldsCacheTag(int fd, std::string_view name);

// Marks what `exclusions` leave out of the names ReadNames just read from
// `fd`, the directory at `below` (see scan/exclusions.h): between ReadNames
// and StatRange, so nothing left out is stat'ed.
void MarkExcluded(int fd, const Exclusions& exclusions, std::string_view below, Listing& out);

// ReadNames, MarkExcluded when there are `exclusions`, StatRange over
// everything, Finish. False (errno set) when the directory could not be read.
bool ReadOpenDirectory(int fd, Listing& out, const Exclusions* exclusions = nullptr,
                       std::string_view below = {});

// Called before a directory below the root is opened, with its depth below
// the root and its name: lets a test change the tree at that exact moment.
using BeforeOpenHook = std::function<void(std::size_t depth, std::string_view name)>;

struct SystemSourceOptions {
    // Parent descriptors kept open so children open relative to them; fewer
    // when the open-file limit is low.
    int heldDescriptors = 256;
    BeforeOpenHook beforeOpen;
    // Called once a directory below the root is open, before it is read.
    BeforeOpenHook afterOpen;
    // Called before directories whose descriptors were given back are opened
    // again on the way to a child, with how many.
    std::function<void(std::size_t directories)> beforeReopen;
    ChildOpening childOpening = ChildOpening::kOpenat2;
};

std::unique_ptr<ListingSource> MakeSystemSource(const SystemSourceOptions& options);

}  // namespace tolvane::posix
