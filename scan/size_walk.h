// The size walk: visits every directory below a root depth first, without
// recursion, and rolls each directory's file sizes and counts up into its
// ancestors. It reports through WalkSink and touches nothing else.
//
// The protocol between the walk and its sink. Every call comes from the
// thread that calls Run, while Run runs, in this order:
// - The root: DirectoryListed, then DirectoryUnreadable when it could not be
//   read. (No DirectoryFound: the root was named, not found.)
// - Then its entries in listing order, and the same for every directory
//   below, depth first (pre-order for found, post-order for finished):
//   - a file that could not be stat'ed: EntryUnreadable; it still counts;
//   - a subdirectory: DirectoryFound, DirectoryListed, DirectoryUnreadable
//     when it could not be read, then its own entries;
//   - at the end of a directory's listing: LevelExhausted. True goes on with
//     DirectoryModified, DirectoryAllocated, DirectoryFinished, and
//     SearchCloseFailed when its
//     lease could not be given back cleanly; then the parent's next entry.
//     False stops the walk: each open directory is given back, deepest
//     first, with a SearchCloseFailed for each that failed, and Run returns
//     kStopped; none of them is finished.
// Run returns kCompleted once the root is finished and given back. Step does
// the same work in pieces: each call goes on where the last one stopped, the
// calls together telling the sink exactly what one Run would; a walk told
// not to wait for listings also returns kMore, Waiting, before a
// subdirectory whose listing the source is still reading. A sink that
// throws unwinds Run or Step; the walk's destructor then gives back the open
// directories without telling the sink. Begin, Run, Step and the destructor
// each use the listing source, one at a time (see directory_search.h).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "base/file_time.h"
#include "scan/directory_search.h"

namespace tolvane {

// A directory's serial number within a walk: the root 1, then in the order
// directories are found.
using SlotNumber = std::uint64_t;

inline constexpr std::string_view kCloseFailedText = "FindClose failed.  Please call for help!";

class WalkSink {
  public:
    virtual ~WalkSink() = default;
    // Pre-order: a directory was found below its parent.
    virtual void DirectoryFound(SlotNumber parentSlot, SlotNumber slot, std::string_view name,
                                std::string_view path) = 0;
    // A directory's listing is exhausted. Returns false to stop the walk.
    virtual bool LevelExhausted(std::uint64_t directoryCount) = 0;
    // Post-order: a directory is finished with its rolled-up totals.
    virtual void DirectoryFinished(std::uint64_t level, std::string_view path, SlotNumber slot,
                                   std::uint64_t size, std::uint64_t files) = 0;
    // A directory's listing was read, right after DirectoryFound (for the
    // root: before anything else). `entries` holds files and subdirectories
    // alike, "." and ".." excluded, and is valid only during the call. For
    // sinks that keep or write every file (a map, an export); others ignore it.
    virtual void DirectoryListed(SlotNumber /*slot*/, const Listing& /*entries*/) {}
    // A directory's lease could not be given back cleanly (the platform's
    // close failed); the walk goes on.
    virtual void SearchCloseFailed() {}
    // Post-order, right before DirectoryFinished: the space the directory's
    // files take on disk, rolled up like `size`, for sinks that show it.
    virtual void DirectoryAllocated(SlotNumber /*slot*/, std::uint64_t /*allocated*/) {}
    // Post-order, right before DirectoryAllocated: the newest modification
    // among the directory's own files (not those below it), kUnknownTime
    // when it has none or none could be read.
    virtual void DirectoryModified(SlotNumber /*slot*/, FileTime /*newestOwnFile*/) {}
    // A directory could not be opened or read: it counts as empty. Comes
    // right after its DirectoryListed. `error` is an errno value. The walk
    // goes on.
    virtual void DirectoryUnreadable(std::string_view /*path*/, int /*error*/) {}
    // An entry was listed but could not be stat'ed: it counts as a file of 0
    // bytes. The walk goes on.
    virtual void EntryUnreadable(std::string_view /*path*/, int /*error*/) {}
    // Only when counting links once: the directory's file number `file` (its
    // files numbered from 0 in the order DirectoryListed gave them, see
    // IsStoredFile) is another name of a file met before, whose size counts
    // under that first name only. Comes after the directory's DirectoryListed.
    virtual void FileCountedBefore(SlotNumber /*slot*/, std::uint64_t /*file*/) {}
    // Only when noting links while counting every name (SetNoteLinks): as
    // FileCountedBefore, but the file's size counts under this name too.
    virtual void FileNamedBefore(SlotNumber /*slot*/, std::uint64_t /*file*/) {}
};

enum class WalkOutcome { kCompleted, kStopped };

// What one step of a walk left: more to do, or the walk's outcome.
enum class WalkStep { kMore, kCompleted, kStopped };

// What a walk has counted so far: the directories found below the root, and
// the files and bytes (length) in every directory finished or still open.
struct WalkCounts {
    std::uint64_t directories = 0;
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
};

struct LinkHash {
    std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& id) const {
        return std::hash<std::uint64_t>()(id.first * 0x9e3779b97f4a7c15ull ^ id.second);
    }
};

class SizeWalk {
  public:
    explicit SizeWalk(ListingSource& source) : source_(source) {}
    SizeWalk(const SizeWalk&) = delete;
    SizeWalk& operator=(const SizeWalk&) = delete;
    // Gives back the open levels deepest first, as a walk that ends does,
    // also when an error thrown by a sink unwinds it.
    ~SizeWalk();

    // Names the root; one trailing separator is dropped. Its listing is read
    // by the first Run or Step, like any other: a Step that must not wait
    // returns Waiting until the source has it (RootReady), so a root of
    // 200,000 files or on a dead mount holds nobody up.
    void Begin(std::string_view rootPath);
    // A file with several hard links counts (size, space and file count) only
    // at the first name the walk meets, as du counts it.
    void SetCountLinksOnce(bool once) { countLinksOnce_ = once; }
    // Counting every name, still tells which names are later names of a file
    // met before (FileNamedBefore), so totals counting each file once can be
    // made afterwards without walking again. Costs what counting once costs.
    void SetNoteLinks(bool note) { noteLinks_ = note; }
    // Throws RunError when a total would pass 2^64 - 1 bytes, naming the
    // directory, rather than wrap.
    WalkOutcome Run(WalkSink& sink);
    // Goes on with the walk for at most `budget` entries (files, directories
    // entered or finished), then returns; kMore until the walk has ended.
    WalkStep Step(WalkSink& sink, std::size_t budget);
    // False: Step returns before a directory (the root included) the source
    // is not ready to lend (ListingSource::Ready, RootReady) instead of
    // waiting for it; Run always waits.
    void SetWaitForListings(bool wait) { waitForListings_ = wait; }
    // The last Step returned for that reason.
    bool Waiting() const { return waiting_; }
    // Reads the root's listing, and nothing else, if not yet read; false
    // (Waiting) when the source is still reading it and steps may not wait.
    bool ListRoot();
    // Ends the walk where it is, as a false LevelExhausted does: every open
    // directory given back, deepest first (SearchCloseFailed for each that
    // failed), none finished. Returns kStopped; Step has nothing left to do.
    // For a caller that learns of a cancel while the walk waits for a
    // listing, which may never come.
    WalkStep Stop(WalkSink& sink);

    // The counts so far, cheap enough to read a few times a second (it adds
    // up the open levels, not the directories).
    WalkCounts Counts() const;
    // The directory the walk is in; valid until the next step.
    std::string_view CurrentPath() const { return path_; }

    // Directories found below the root (the root is not counted).
    std::uint64_t DirectoryCount() const { return directoryCount_; }
    // Files anywhere below the root, once the root has finished.
    std::uint64_t RootFiles() const { return levels_.size() > 1 ? levels_[1].files : 0; }
    std::uint64_t RootSize() const { return levels_.size() > 1 ? levels_[1].size : 0; }
    std::uint64_t RootAllocated() const { return levels_.size() > 1 ? levels_[1].allocated : 0; }
    const std::string& RootPath() const { return rootPath_; }

  private:
    // One open directory. Only the open levels are held, so a walk's memory
    // does not grow with the number of directories, only with the depth.
    struct Level {
        std::size_t pathLength = 0;  // its path is this much of path_
        std::size_t nameOffset = 0;
        std::uint64_t size = 0;
        std::uint64_t allocated = 0;
        std::uint64_t files = 0;
        FileTime newest = kUnknownTime;  // of its own files
        SlotNumber slot = 0;
        ListingLease lease;
        std::size_t position = 0;       // its current entry
        std::uint64_t storedFiles = 0;  // entries before it that are stored files
        const Listing& Entries() const { return lease.Entries(); }
        bool HasEntry() const { return position < lease.Entries().Size(); }
        SearchEntry Entry() const { return lease.Entries().At(position); }
    };

    Level& At(std::size_t n);
    WalkStep Walk(WalkSink& sink, std::size_t budget, bool wait);
    // False when the source is still reading it and the walk may not wait.
    bool ReadRoot(bool wait);
    void CloseAll();
    bool FirstMeeting(const LinkIdentity& link);
    void CloseSearch(Level& level, WalkSink* sink);

    ListingSource& source_;
    std::deque<Level> levels_;  // grows without moving open leases
    // The deepest open level's path, of which every open level's path is a
    // prefix: one string, so a 2,000-level chain does not hold 2,000 ever
    // longer copies.
    std::string path_;
    std::string rootPath_;
    std::size_t level_ = 0;
    SlotNumber slotCounter_ = 0;
    std::uint64_t directoryCount_ = 0;
    bool haveEntry_ = false;
    bool rootListed_ = false;
    bool rootPending_ = false;  // named by Begin, not read yet
    bool countLinksOnce_ = false;
    bool noteLinks_ = false;
    bool waitForListings_ = true;
    bool waiting_ = false;
    // Linked files met so far, only when counting them once: (device, inode).
    std::unordered_set<std::pair<std::uint64_t, std::uint64_t>, LinkHash> seenLinks_;
    int rootError_ = 0;  // told to the sink when Run starts
};

}  // namespace tolvane
