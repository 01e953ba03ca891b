// Linux directory reading: openat + getdents64 + one fstatat per
// non-directory. Kept apart so the read-ahead pool can call it from workers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "scan/listing.h"

namespace tolvane::posix {

// Opens a directory for reading, relative to `baseFd` when that is open (the
// parent's descriptor), else by `path`; a path past PATH_MAX is opened in
// pieces. Never follows a link in the last component when opening relative to
// a parent. Returns -1 on failure.
int OpenDirectory(int baseFd, std::string_view name, const std::string& path);

// Opens a subdirectory met in its parent's listing. Returns -1 when it cannot
// be opened, and sets `mountPoint` when it is the root of another mount: such
// a directory is found but never descended, as a drive boundary would be. With
// the parent's descriptor, one openat2 call both opens and checks; by path, a
// statx after the open checks.
int OpenChildDirectory(int parentFd, std::string_view name, const std::string& path,
                       bool& mountPoint);

// Records why a directory could not be opened in `out.readError`. A child
// (one met in its parent's listing) that is gone or no longer a directory
// vanished between the two reads, which is no error; a mount point is none
// either.
void NoteOpenFailure(Listing& out, int error, bool child);

// Reads the names and types of the open directory into `out`, sorted by name,
// without sizes (entries that need a stat carry kUnread). False when the
// directory could not be read; `out` is then empty and holds the reason.
bool ReadNames(int fd, Listing& out);

// Reads the sizes (and unknown types) of entries [from, to). Several threads
// may size disjoint ranges of one listing. An entry gone since the listing is
// marked vanished; one that cannot be stat'ed keeps the reason.
void StatRange(int fd, Listing& out, std::size_t from, std::size_t to);

// ReadNames, StatRange over everything, Finish.
void ReadOpenDirectory(int fd, Listing& out);

}  // namespace tolvane::posix
