// Finding what is stored twice in a finished walk: files of equal content
// and directories whose whole content is equal, read from the disk the walk
// described. Read-only: nothing is ever deleted, moved or linked.
//
// Files are narrowed in stages, each cheaper than the next: equal length
// (from the file store, no reading), equal first block (4 KiB read from each
// candidate), equal XXH3-128 hash of the whole content, and with `verify`
// equal bytes against the group's first file. The names of one file (hard
// links: same device and inode) are one file, kept under the name met first.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

#include "duplicates/content_reader.h"
#include "model/file_store.h"

namespace tolvane {

struct DuplicateSettings {
    // Files shorter than this are left out; empty files are never a group.
    std::uint64_t minSize = 1;
    // Compare every member's bytes with the group's first before reporting.
    bool verify = false;
    // Reader threads: 0 chooses as the walk does from the storage under the
    // root (one on a spinning disk, in the order of the files' inodes).
    unsigned threads = 0;
    // Also find identical directories (DuplicateResult::directoryGroups and
    // `covered`); the duplicated bytes per directory are counted either way.
    bool directories = true;
};

// What the search has done so far, sampled by the host.
struct DuplicateProgress {
    std::uint64_t bytesRead = 0;
    std::uint64_t bytesToRead = 0;  // grows as the stages find more to read
    std::uint64_t filesLeft = 0;
    double seconds = 0;
};

// What a search needs from whoever shows it (the command line, the window,
// a test). ShowProgress and CancelRequested come from the thread that called
// FindDuplicates, about ten times a second while readers work; FileUnreadable
// and ReadingFile come from reader threads, one call at a time for
// FileUnreadable (under the search's lock), any time for ReadingFile.
class DuplicateHost {
  public:
    virtual ~DuplicateHost() = default;
    virtual void ShowProgress(const DuplicateProgress& /*progress*/) {}
    // True once the user asked to stop; the readers stop after the file
    // they are reading and the result is marked cancelled, without groups.
    virtual bool CancelRequested() { return false; }
    // A file could not be opened or read; `error` is an errno value.
    virtual void FileUnreadable(std::string_view /*path*/, int /*error*/) {}
    // Between taking the file's size and time and reading its content, for
    // tests that change a file while it is read.
    virtual void ReadingFile(FileIndex /*file*/) {}
};

// Files of equal content, each file once (under its first name).
struct DuplicateGroup {
    std::uint64_t size = 0;        // of one copy
    std::vector<FileIndex> files;  // in the walk's order
    std::vector<DirIndex> dirs;    // each file's directory
    std::uint64_t Reclaimable() const { return size * (files.size() - 1); }
};

// Directories of equal content (names left out, so a renamed copy matches).
struct DirectoryGroup {
    std::uint64_t size = 0;      // of the files below one copy
    std::vector<DirIndex> dirs;  // in the walk's order
    std::uint64_t Reclaimable() const { return size * (dirs.size() - 1); }
};

struct DuplicateResult {
    // Largest reclaimable first; ties in the walk's order of their first file.
    std::vector<DuplicateGroup> groups;
    // Only the outermost: a group whose directories all lie in directories
    // of other groups is said by those. Largest reclaimable first.
    std::vector<DirectoryGroup> directoryGroups;
    // Per group of `groups`: every member lies in a directory of
    // `directoryGroups` (so a listing of both need not repeat it).
    std::vector<bool> covered;
    // Per directory (DirIndex): bytes below it that are copies of files
    // elsewhere, the first copy in the walk's order counting as the original.
    std::vector<std::uint64_t> duplicatedBytes;
    std::uint64_t changedWhileRead = 0;
    std::uint64_t unreadable = 0;
    std::uint64_t filesRead = 0;
    std::uint64_t bytesRead = 0;
    bool cancelled = false;

    std::uint64_t Reclaimable() const;
};

DuplicateResult FindDuplicates(const FileStore& files, const DuplicateSettings& settings,
                               DuplicateHost& host);

}  // namespace tolvane
