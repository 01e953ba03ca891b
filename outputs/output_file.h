// The files Tolvane writes (the data file, the report), opened by a UTF-8 path
// on every platform. A run that fails must not cost the user the file of an
// earlier run, so a regular file is written under a temporary name beside it
// and only takes its place when the run ends.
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
    // directly, since it cannot be replaced. Throws RunError naming `path`.
    void Open(const std::string& path);
    std::FILE* Stream() const { return file_; }
    bool IsOpen() const { return file_ != nullptr; }
    const std::string& Path() const { return path_; }

    // Flushes, closes and puts the file in place of `path`. Throws RunError
    // naming `path` when the data did not reach the disk (a full disk shows
    // here, not at the buffered writes); the earlier file is then kept.
    void Commit();
    // As Commit, for a program that is ending: reports nothing.
    void CommitQuietly() noexcept;
    // Closes and removes the temporary file, keeping the earlier file as it
    // was. A file written directly keeps what reached it.
    void Discard() noexcept;

  private:
    bool Close() noexcept;

    std::FILE* file_ = nullptr;
    std::string path_;    // as the user gave it, for messages
    std::string target_;  // what the temporary file replaces
    std::string temp_;    // empty when written directly
    // stdio's own buffer is 4 KiB whatever setvbuf is asked for without one.
    std::unique_ptr<char[]> buffer_;
};

// How much an output file buffers before it writes.
inline constexpr std::size_t kOutputBufferBytes = std::size_t{1} << 16;

}  // namespace tolvane
