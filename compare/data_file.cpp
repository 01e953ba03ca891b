/*
 * Builds a compact store of path and value records from a data file on disk, from text in memory
 * or from a finished directory tree, and answers lookups by exact path. Read streams the file into
 * a DataFileParser. The parser calls Add for each record and Index when it finishes, while
 * FromTree calls Add for each node and then Index itself. All paths sit back to back in one
 * string, each record holds an offset and length into it, and an open-addressing table of record
 * numbers serves Find. Index must run after the last Add; before it, Find finds nothing.
 */
#include "compare/data_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "base/open_for_reading.h"
#include "base/path_rules.h"
#include "compare/data_file_parser.h"
#include "format/numeric_pattern.h"
#include "format/visible_text.h"
#include "model/directory_tree.h"

namespace tolvane {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// These errors come from opening or reading, not from the grammar, so the message has no line
// number.
[[noreturn]] void FailToRead(const std::string& path, int err) {
    throw DataFileError(VisibleName(path) + ": " + std::strerror(err));
}

// 0 for anything but a regular file (a directory, a pipe): those are read
// as they come, and fail in the reading.
std::uint64_t RegularFileSize(std::FILE* file) {
#ifdef _WIN32
    struct _stat64 st;
    if (_fstat64(_fileno(file), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) return 0;
#else
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
#endif
    return static_cast<std::uint64_t>(st.st_size);
}

// Index and Find must hash the same way, or a lookup would probe from the wrong slot.
std::size_t HashOf(std::string_view path) { return std::hash<std::string_view>{}(path); }

}  // namespace

DataFile DataFile::Read(const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> file(OpenForReading(path));
    if (!file) FailToRead(path, errno);
    DataFile data;
    // The paths take less than the file: one allocation, and the pages
    // never written are never touched.
    if (const std::uint64_t size = RegularFileSize(file.get()); size > 0 && size < SIZE_MAX / 2)
        data.ReservePathBytes(static_cast<std::size_t>(size));
    DataFileParser parser(data, path);
    // The 1 MiB buffer is reused for every read; a record may straddle two pieces because the
    // parser keeps its state between Feed calls.
    std::vector<char> piece(1u << 20);
    for (;;) {
        const std::size_t got = std::fread(piece.data(), 1, piece.size(), file.get());
        if (got > 0) parser.Feed(std::string_view(piece.data(), got));
        // A short read means end of file or an error, and ferror tells them apart; a zero errno
        // falls back to EIO so the message still names an error.
        if (got < piece.size()) {
            if (std::ferror(file.get())) FailToRead(path, errno ? errno : EIO);
            break;
        }
    }
    // Finish rejects a file that ends inside a record and builds the index, throwing on a repeated
    // path.
    parser.Finish();
    return data;
}

DataFile DataFile::Parse(std::string_view text, std::string_view name) {
    DataFile data;
    DataFileParser parser(data, name);
    parser.Feed(text);
    parser.Finish();
    return data;
}

DataFile DataFile::FromTree(const DirectoryTree& tree) {
    DataFile data;
    const SizeUnit unit = tree.Unit();
    // Parents come before their children, so a node's path is its parent's
    // record and its name: no path is made twice, nor kept twice.
    std::string path;
    // Node ids run from 0 to Size minus one, so record i stays node i.
    for (NodeId node = 0; node < tree.Size(); ++node) {
        if (tree.IsDetached(node)) {
            // A detached node gets an empty record to keep the numbering aligned; the result of
            // Index is ignored here, so several empty paths do not fail, and Find keeps the first.
            data.Add({}, 0);
            continue;
        }
        const NodeId parent = tree.Parent(node);
        if (parent == kNoNode) {
            path = tree.Tag(node);
        } else {
            path.assign(data.Path(parent));  // a copy: Add may move the buffer
            AppendChild(path, tree.Name(node));
        }
        data.Add(path, RoundedQuotient(Ratio{tree.Shown(node), unit.divisor}));
    }
    data.Index();
    return data;
}

void DataFile::Add(std::string_view path, std::uint64_t value) {
    // Only a strictly larger value moves largest_, so ties keep the earliest record: values 5, 9,
    // 9 leave it at 1.
    if (!records_.empty() && value > records_[largest_].value) largest_ = records_.size();
    // The offset is the buffer's length before the append, which is where this path starts.
    records_.push_back({paths_.size(), value, static_cast<std::uint32_t>(path.size())});
    paths_.append(path);
}

std::optional<std::pair<std::size_t, std::size_t>> DataFile::Index() {
    std::optional<std::pair<std::size_t, std::size_t>> twice;
    // The table is a power of two, at least 16 and at least twice the record count, so it is at
    // most half full and mask works as a modulus: 20 records give 16, then 32, then 64.
    std::size_t size = 16;
    while (size < records_.size() * 2) size *= 2;
    slots_.assign(size, 0);
    const std::size_t mask = size - 1;
    for (std::size_t i = 0; i < records_.size(); ++i) {
        const std::string_view path = Path(i);
        // Linear probing from the hash, wrapping at the end of the table.
        for (std::size_t s = HashOf(path) & mask;; s = (s + 1) & mask) {
            if (slots_[s] == 0) {
                slots_[s] = static_cast<std::uint32_t>(i + 1);
                break;
            }
            if (Path(slots_[s] - 1) == path) {  // a path twice: the first stays
                // Only the first repeat is reported; later repeats are neither reported nor
                // inserted.
                if (!twice) twice.emplace(slots_[s] - 1, i);
                break;
            }
        }
    }
    return twice;
}

std::uint64_t DataFile::LineOf(std::size_t record) const {
    // One line a record, more where a path holds line feeds.
    const auto before = static_cast<std::size_t>(records_[record].offset);
    return 1 + record +
           static_cast<std::uint64_t>(std::count(
               paths_.begin(), paths_.begin() + static_cast<std::ptrdiff_t>(before), '\n'));
}

std::optional<std::size_t> DataFile::Find(std::string_view path) const {
    if (slots_.empty()) return std::nullopt;
    const std::size_t mask = slots_.size() - 1;
    // A table at most half full always has an empty slot, so a miss ends.
    for (std::size_t s = HashOf(path) & mask; slots_[s] != 0; s = (s + 1) & mask) {
        if (Path(slots_[s] - 1) == path) return slots_[s] - 1;
    }
    return std::nullopt;
}

std::size_t DataFile::MemoryBytes() const {
    // Capacities, not sizes, so reserved but unused space counts too.
    return paths_.capacity() + records_.capacity() * sizeof(Record) +
           slots_.capacity() * sizeof(std::uint32_t);
}

}  // namespace tolvane
