// The bytes of a scan to be read back, readable from their start more than
// once: the import reads a scan whole to check it, then again to use it.
// A regular file is opened once, so both readings see one file even when its
// name is given to another between them. Anything else (a pipe, a FIFO, a
// process substitution's /dev/fd/N, or "-" for standard input) can be read
// only once, so it is copied as it comes into an unnamed temporary file in
// TMPDIR (else /tmp); a copy that cannot be written (a full disk) is an error
// naming where, and the space it took is given back.
#pragma once

#include <cstdio>
#include <functional>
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

    // Opens `path` (copying it first when it cannot be read twice). Throws
    // RunError naming the path. `stop`, when set, is asked before each
    // 64 KiB of a copy: true ends it (an endless pipe, Ctrl-C), and Open
    // returns false with nothing open.
    bool Open(const std::string& path, const std::function<bool()>& stop = {});
    bool IsOpen() const { return file_ != nullptr; }
    const std::string& Path() const { return path_; }
    // At the start of the bytes again. Throws RunError.
    void Rewind();
    // The open file, positioned by Rewind; it stays owned here.
    std::FILE* File() const { return file_; }

  private:
    std::FILE* file_ = nullptr;
    std::string path_;
};

}  // namespace tolvane
