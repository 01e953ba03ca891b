// A data file read back: every directory's path and value, as a run wrote
// them. Paths are bytes and match exactly. Held like the tree store: paths in
// one buffer, records in one array, so a million directories cost little more
// than the file itself.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvane {

class DirectoryTree;

// Why a file could not be read as a data file: the message names the file,
// the line and what was expected there.
class DataFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class DataFile {
  public:
    // Reads the file at `path`; throws DataFileError. `path` is bytes on
    // Linux and UTF-8 on Windows.
    static DataFile Read(const std::string& path);
    // The same from text in memory; `name` stands for the file in messages.
    static DataFile Parse(std::string_view text, std::string_view name);
    // What the data file of a finished tree would hold: every directory's
    // path and its shown total in the tree's unit, rounded as the file
    // rounds it. Record i is node i.
    static DataFile FromTree(const DirectoryTree& tree);

    std::size_t Size() const { return records_.size(); }
    std::string_view Path(std::size_t i) const {
        return std::string_view(paths_).substr(records_[i].offset, records_[i].length);
    }
    std::uint64_t Value(std::size_t i) const { return records_[i].value; }
    // The record of `path` (a file read holds each path once).
    std::optional<std::size_t> Find(std::string_view path) const;
    // The record with the largest value: the root of a whole run, which
    // holds everything below it.
    std::size_t Largest() const { return largest_; }
    // Bytes held, for the benchmark.
    std::size_t MemoryBytes() const;

    // Filled by the parser, in the file's order.
    void Add(std::string_view path, std::uint64_t value);
    void ReservePathBytes(std::size_t bytes) { paths_.reserve(bytes); }
    // Builds the lookup once every record is in. Returns the first path
    // found twice (its two records), if any.
    std::optional<std::pair<std::size_t, std::size_t>> Index();
    // Where a record read from a file starts: its line number.
    std::uint64_t LineOf(std::size_t record) const;

  private:
    struct Record {
        std::uint64_t offset;
        std::uint64_t value;
        std::uint32_t length;
    };
    std::string paths_;
    std::vector<Record> records_;
    // Open addressing over record numbers (+1; 0 is an empty slot): four
    // bytes a slot instead of a node per path.
    std::vector<std::uint32_t> slots_;
    std::size_t largest_ = 0;
};

}  // namespace tolvane
