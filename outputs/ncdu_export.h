// A walk written in ncdu's JSON export format (major 1, minor 2, what ncdu
// 1.16 and later read and write), so `ncdu -f FILE` can browse it. Written as
// the walk goes: each directory's files as soon as it is listed, its closing
// bracket when it finishes, so memory stays with the depth of the walk.
//
// What Tolvane writes: every directory and file by name as its exact bytes,
// `asize` (length), `dsize` (allocated space) and `mtime` (unless unknown or
// before 1970) for files, `ino`, `hlnkc`,
// `nlink` and `dev` for files with several hard links, `notreg` for links,
// `read_error` for a directory that could not be read, `excluded:"othfs"`
// for a mount point and `excluded:"pattern"` for what the walk's exclusions
// left out (by name only, as ncdu writes it). Directories carry no size of their own: Tolvane
// counts only what is in them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "outputs/output_file.h"
#include "scan/listing.h"

namespace tolvane {

class NcduExport {
  public:
    NcduExport() = default;
    NcduExport(const NcduExport&) = delete;
    NcduExport& operator=(const NcduExport&) = delete;
    ~NcduExport() { Abandon(); }

    // Creates the file and writes the header. Throws RunError.
    void Open(const std::string& path, std::int64_t timestamp);
    // The next directory listed is `name` (the root is named by its path).
    void Found(std::string_view name) {
        if (file_) pendingName_.assign(name);
    }
    // Opens the directory's array and writes its files. Throws RunError.
    void Listed(const Listing& entries);
    void Finished();
    // Closes every array still open (a stopped walk keeps what it wrote as a
    // valid export), flushes and closes. Throws RunError.
    void Close();
    void Abandon() noexcept;
    bool IsOpen() const { return file_ != nullptr; }

  private:
    void Write(std::string_view text);
    void WriteEntry(const SearchEntry& entry);

    OutputFile out_;
    std::FILE* file_ = nullptr;  // out_'s stream while the export is open
    std::string path_;
    std::string pendingName_;
    std::string buffer_;
    std::uint64_t depth_ = 0;
};

// `text` as a JSON string, quotes included, the way ncdu writes names: `"`,
// `\` and control characters escaped, every other byte as it is (a name that
// is not UTF-8 keeps its bytes).
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace tolvane
