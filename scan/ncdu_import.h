// A scan saved in ncdu's JSON export format (by `ncdu -o` or Tolvane's
// --export), read back as a completed walk: the same DirectoryFound,
// LevelExhausted, DirectoryAllocated and DirectoryFinished events a walk of
// the disk gives, with the same roll-up of files' lengths and allocated
// space. DirectoryListed is not sent: a directory's files may follow its
// subdirectories in the file: a directory's DirectoryListed comes instead
// when its array ends, right before its LevelExhausted, and holds its files
// (with their lengths and space) and its subdirectories' names, in the file's
// order.
//
// Plain or gzip-compressed. Directories' own sizes are left out, as Tolvane's
// walk leaves them out. Anything that is not such an export stops with a
// RunError naming the line and column: not JSON (values skipped are checked
// too, nested up to 1,024 levels; numbers with leading zeros), directories
// nested deeper than 65,536 levels below the root, bytes after the last gzip
// member that are no gzip member (members follow each other as gzip reads
// them), a wrong
// version, a value of the wrong kind, a name that is empty, ".", "..", holds
// "/" or NUL or is longer than 4,096 bytes, two entries of one name in one
// directory (both places named), a file cut short. A total past 2^64 - 1
// bytes stops with kTotalTooLarge naming the directory.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scan/scan_input.h"
#include "scan/size_walk.h"

namespace tolvane {

class NcduImport {
  public:
    NcduImport();
    ~NcduImport();

    // Reads the whole file without reporting (Begin and Run into nothing):
    // whether it is a scan. Throws RunError; false when the stop check asked
    // to stop.
    bool Check(const std::string& path);
    // Asked before each piece of the file is read (64 KiB of text) and every
    // 50 ms while a pipe is silent: true stops the reading, Step then
    // answers kStopped. A small file can unpack to gigabytes and a writer
    // can stall for ever: a stop must wait for neither.
    void SetStopCheck(std::function<bool()> stopped) { stop_ = std::move(stopped); }
    // Opens the file (also a pipe, a FIFO or standard input, "-") and reads
    // up to the root's name, once: the scan is read in one pass, and a file
    // that is no scan is refused at its first bytes. Throws RunError; false
    // when the stop check asked to stop.
    bool Begin(const std::string& path, bool countLinksOnce);
    // The root's name in the file: the full path that was scanned.
    const std::string& RootPath() const { return rootPath_; }
    // Throws RunError on a bad file.
    WalkOutcome Run(WalkSink& sink);
    // Run in pieces of at most `budget` entries, as SizeWalk::Step.
    WalkStep Step(WalkSink& sink, std::size_t budget);
    // False: a step also ends (kMore) where the input has no byte ready, so
    // a step from an event loop never waits on a silent pipe; the caller
    // then waits with WaitForInput or its own loop. Run always waits.
    void SetWaitForInput(bool wait) { waitForInput_ = wait; }
    // A step would find bytes (or the end) without waiting.
    bool InputReady() const;
    // Sleeps until the input has bytes, `seconds` at most (a signal cuts it
    // short).
    void WaitForInput(double seconds) const;
    // Bytes read of the file (compressed, for gzip), and its size when known
    // (a regular file; 0 for a pipe).
    std::uint64_t InputBytes() const { return input_.BytesRead(); }
    std::uint64_t InputSize() const { return input_.Size(); }
    // The directory being read, valid until the next step.
    std::string_view CurrentPath() const {
        return levels_.size() > 1 ? std::string_view(path_).substr(0, levels_.back().pathLength)
                                  : std::string_view();
    }
    WalkCounts Counts() const;
    // What the reading keeps now (the open directories' entries, the path),
    // in bytes, by the measure the stores use for theirs.
    std::size_t MemoryBytes() const;

    std::uint64_t DirectoryCount() const { return directoryCount_; }
    std::uint64_t RootFiles() const { return rootFiles_; }
    std::uint64_t RootSize() const { return rootSize_; }
    std::uint64_t RootAllocated() const { return rootAllocated_; }

  private:
    class Reader;
    struct Info;
    struct Level {
        std::size_t pathLength = 0;
        std::uint64_t size = 0;
        std::uint64_t allocated = 0;
        std::uint64_t files = 0;
        std::uint64_t device = 0;
        SlotNumber slot = 0;
        FileTime newest = kUnknownTime;  // of its own files
    };

    // One open directory's entries, kept until it ends.
    struct Entries {
        Listing listing;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> places;  // each one's start
        std::uint64_t nameBytes = 0;
        std::uint64_t files = 0;
        std::vector<std::uint64_t> countedBefore;  // its files' numbers, told when it ends
    };

    void ReadHead(const std::string& path, bool countLinksOnce);
    void ReadInfo(Info& info);
    WalkStep Walk(WalkSink& sink, std::size_t budget);
    // The entries of the directory at `depth`, emptied for a new one; kept
    // by depth so their room is reused.
    Entries& EntriesAt(std::size_t depth);
    std::size_t Note(Entries& entries, const Info& info, std::uint32_t attrs);
    void CheckNamesOnce(const Entries& entries);

    ScanInput input_;
    std::unique_ptr<Reader> reader_;
    std::string rootPath_;
    std::string path_;
    std::vector<Level> levels_;
    std::vector<Entries> entries_;
    std::vector<std::size_t> order_;
    std::function<bool()> stop_;
    bool countLinksOnce_ = false;
    bool walking_ = false;  // the levels hold a walk under way
    bool waitForInput_ = true;
    SlotNumber slots_ = 0;
    std::unordered_set<std::pair<std::uint64_t, std::uint64_t>, LinkHash> seenLinks_;
    std::uint64_t rootDevice_ = 0;
    std::uint64_t directoryCount_ = 0;
    std::uint64_t rootFiles_ = 0;
    std::uint64_t rootSize_ = 0;
    std::uint64_t rootAllocated_ = 0;
};

}  // namespace tolvane
