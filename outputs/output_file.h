// The files Tolvane writes (the data file, the report), opened by a UTF-8 path
// on every platform. A run that fails must not cost the user the file of an
// earlier run, so a regular file is written under a temporary name beside it
// and only takes its place when the run ends, synced to the disk first. The
// temporary names are listed for the signal handler (temporary_files.h).
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace tolvane {

class OutputFile {
  public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { Discard(); }

    // Opens `path` for binary writing, so line ends are exactly what is
    // written. A regular file, or a name that does not exist yet, is written
    // as a temporary file in the same directory; anything else (a FIFO, a
    // terminal, a file in /dev or /proc such as /dev/stdout) is written
    // directly, since it cannot be replaced. "-", and a name in /dev or /proc
    // that leads to standard output or standard error, is written through
    // that descriptor itself (a copy of it), never opened again: a shell's
    // `>> log.txt` keeps appending. Throws RunError naming `path`.
    void Open(const std::string& path);
    std::FILE* Stream() const { return file_; }
    bool IsOpen() const { return file_ != nullptr; }
    const std::string& Path() const { return path_; }

    // Flushes, syncs and closes the temporary file, renames it over `path`
    // and syncs the directory, so that once this returns the new file lasts
    // through a crash. Throws RunError naming `path` when the data did not
    // reach the disk (a full disk or a failed sync shows here, not at the
    // buffered writes); the earlier file is then kept. Only a failed sync of
    // the directory comes after the rename: the new file is in place then,
    // and the error says its lasting is in doubt.
    void Commit();
    // As Commit, for a program that is ending: reports nothing.
    void CommitQuietly() noexcept;
    // Closes and removes the temporary file, keeping the earlier file as it
    // was. A file written directly keeps what reached it.
    void Discard() noexcept;

  private:
    void Buffer(std::FILE* f);
    // Flushes (and for a temporary file syncs) and closes; false with errno
    // set when the data may not have reached the disk.
    bool Close() noexcept;
    void RemoveTemporary() noexcept;

    std::FILE* file_ = nullptr;
    std::string path_;    // as the user gave it, for messages
    std::string target_;  // what the temporary file replaces
    std::string temp_;    // empty when written directly
    // stdio's own buffer is 4 KiB whatever setvbuf is asked for without one.
    std::unique_ptr<char[]> buffer_;
};

// The name that means standard output wherever an output file is named.
inline constexpr const char* kStandardOutputName = "-";

// What puts a file's or a directory's data on the disk: 0, or -1 with errno
// set. fsync (_commit on Windows) unless set otherwise.
using SyncCall = int (*)(int fd);
// Every output file syncs through `call` from now on; nullptr restores the
// system's own. A seam for tests of a failing sync.
void SetSyncCall(SyncCall call);

// How much an output file buffers before it writes.
inline constexpr std::size_t kOutputBufferBytes = std::size_t{1} << 16;

}  // namespace tolvane
