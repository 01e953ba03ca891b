// A scan saved in ncdu's JSON export format (by `ncdu -o` or Tolvane's
// --export), read back as a completed walk: the same DirectoryFound,
// LevelExhausted, DirectoryAllocated and DirectoryFinished events a walk of
// the disk gives, with the same roll-up of files' lengths and allocated
// space. DirectoryListed is not sent: a directory's files may follow its
// subdirectories in the file.
//
// Plain or gzip-compressed. Directories' own sizes are left out, as Tolvane's
// walk leaves them out. Anything that is not such an export (wrong version, a
// value of the wrong kind, a name with a "/", a file cut short) stops with a
// RunError naming the line and column.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scan/size_walk.h"

namespace tolvane {

class NcduImport {
  public:
    NcduImport();
    ~NcduImport();

    // Reads the whole file once without reporting, so a bad file is refused
    // before any output is touched. Throws RunError.
    void Check(const std::string& path);
    // Opens the file and reads up to the root's name. Throws RunError.
    void Begin(const std::string& path, bool countLinksOnce);
    // The root's name in the file: the full path that was scanned.
    const std::string& RootPath() const { return rootPath_; }
    // Throws RunError on a bad file.
    WalkOutcome Run(WalkSink& sink);
    // Run in pieces of at most `budget` entries, as SizeWalk::Step.
    WalkStep Step(WalkSink& sink, std::size_t budget);
    WalkCounts Counts() const;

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
    };

    void ReadInfo(Info& info);
    WalkStep Walk(WalkSink& sink, std::size_t budget);

    std::unique_ptr<Reader> reader_;
    std::string rootPath_;
    std::string path_;
    std::vector<Level> levels_;
    bool countLinksOnce_ = false;
    bool walking_ = false;  // the levels hold a walk under way
    SlotNumber slots_ = 0;
    std::unordered_set<std::pair<std::uint64_t, std::uint64_t>, LinkHash> seenLinks_;
    std::uint64_t rootDevice_ = 0;
    std::uint64_t directoryCount_ = 0;
    std::uint64_t rootFiles_ = 0;
    std::uint64_t rootSize_ = 0;
    std::uint64_t rootAllocated_ = 0;
};

}  // namespace tolvane
