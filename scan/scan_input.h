// The bytes of a scan to be read back, read once from their start: a regular
// file, a pipe, a FIFO, a process substitution's /dev/fd/N, or "-" for
// standard input. Nothing is copied anywhere: a stream of any length costs
// the reader's buffer, never disk space.
//
// A pipe may stay silent for as long as its writer likes, so a reader never
// blocks on it without a bound: WaitReadable sleeps at most the time given
// (a signal cuts it short), and the caller looks at its stop between two
// waits. Ready tells without sleeping whether a read would return at once,
// for a caller stepped from an event loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tolvane {

class ScanInput {
  public:
    // The name that means standard input.
    static constexpr const char* kStandardInputName = "-";

    ScanInput() = default;
    ~ScanInput();
    ScanInput(const ScanInput&) = delete;
    ScanInput& operator=(const ScanInput&) = delete;

    // Opens `path` for reading from its start; standard input is used as it
    // is and left open. Throws RunError naming the path.
    void Open(const std::string& path);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }
    // A regular file: reads never wait on a writer, and its size is known.
    bool IsRegular() const { return regular_; }
    // The regular file's size when it was opened; 0 when not known.
    std::uint64_t Size() const { return size_; }
    // Bytes read so far (compressed ones, for a gzip file).
    std::uint64_t BytesRead() const { return read_; }

    // Up to `size` bytes, waiting for a pipe's writer as long as it takes
    // (call WaitReadable first to wait with a bound); 0 at the end. Throws
    // RunError naming the path.
    std::size_t Read(void* buffer, std::size_t size);
    // Sleeps until a read returns at once (bytes, the end or an error) or
    // `seconds` have passed, or a signal arrived: true when it would.
    bool WaitReadable(double seconds) const;
    // Whether a read returns at once, without sleeping.
    bool Ready() const { return WaitReadable(0); }

  private:
    std::FILE* file_ = nullptr;  // owned, unless it is standard input
    int fd_ = -1;
    bool regular_ = false;
    std::uint64_t size_ = 0;
    std::uint64_t read_ = 0;
    std::string path_;
};

}  // namespace tolvane
