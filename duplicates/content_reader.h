// Reading the content of the files the duplicate search compares: opened
// relative to their directory's descriptor by their name as bytes, read in
// large sequential pieces through one bounded buffer per reader, and let go
// of in the page cache afterwards when the reading had to go to the device,
// so a search over a large tree does not push the user's cache out.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

#include "model/file_store.h"

namespace tolvane::duplicates {

struct ContentHash {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    friend bool operator==(const ContentHash&, const ContentHash&) = default;
    friend auto operator<=>(const ContentHash&, const ContentHash&) = default;
};

// What a file was when it was opened: compared with what it is after the
// reading to see whether it changed meanwhile.
struct FileState {
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t modifiedSeconds = 0;  // as the walk keeps it
    bool regular = false;
    friend bool operator==(const FileState&, const FileState&) = default;
};

// One reader's descriptors and buffer; one per thread.
class ContentReader {
  public:
    static constexpr std::size_t kFirstBlock = 4096;
    static constexpr std::size_t kBufferBytes = 1 << 20;

    explicit ContentReader(const FileStore& files);
    ~ContentReader();
    ContentReader(const ContentReader&) = delete;
    ContentReader& operator=(const ContentReader&) = delete;

    // Opens file `file` of directory `dir` for reading; -1 with errno set
    // when it cannot be. A FIFO or a device never blocks the opening.
    int Open(DirIndex dir, FileIndex file);
    static bool State(int fd, FileState& state);
    // A hash of the file's first min(size, kFirstBlock) bytes; false with
    // errno set on a read error. `whole` also gets the full hash when that
    // block is the whole file.
    bool HashFirstBlock(int fd, std::uint64_t size, std::uint64_t& block, ContentHash& whole);
    // A hash of the last kFirstBlock bytes of a file of `size` bytes (more
    // than that); false with errno set on a read error (0: it was shorter).
    bool HashLastBlock(int fd, std::uint64_t size, std::uint64_t& block);
    // The hash of the whole content, `size` bytes expected; false with
    // errno set on a read error (a file shorter than `size` reads as
    // changed: errno 0).
    bool HashWhole(int fd, std::uint64_t size, ContentHash& hash);
    // Whether the two files hold the same `size` bytes; false with errno set
    // when one could not be read.
    bool SameBytes(int a, int b, std::uint64_t size, bool& same);
    // Closes the file, first letting go of its pages when `drop` and the
    // last Hash call found them not all in the page cache: what the search
    // brought in goes, what the user had cached stays.
    void Close(int fd, bool drop);

  private:
    char* Buffer();
    int DirectoryFd(DirIndex dir);
    int OpenDirectory(DirIndex dir);
    // Reads exactly `n` bytes at `offset` unless the file ends first;
    // returns the number read or -1.
    static ssize_t ReadFull(int fd, char* into, std::size_t n, std::uint64_t offset);
    // The same, the first piece without waiting for the device: notes in
    // `cold_` whether any of it was not in the page cache.
    ssize_t ReadNoting(int fd, char* into, std::size_t n, std::uint64_t offset);

    const FileStore& files_;
    DirIndex dir_ = 0;
    int dirFd_ = -1;
    bool noAtime_ = true;  // cleared once the system refuses O_NOATIME
    bool cold_ = false;    // the last file read was not all in the cache
    std::unique_ptr<char[]> buffer_;
    std::unique_ptr<char[]> second_;  // for SameBytes only
};

}  // namespace tolvane::duplicates
