// Every file of a run: its size, its name and the key of its type, grouped by
// directory, for the map. Filled from the walk's listings as they are read;
// the directory tree holds directories only, and a million files must not
// cost a million objects.
//
// A file costs 32 bytes plus its name (names in 1 MiB pages, records in
// chunks of 64K, so neither grows by doubling a block of all files).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tolvane {

using DirIndex = std::uint32_t;   // the directory's slot - 1: the root is 0
using FileIndex = std::uint64_t;  // files of one directory are consecutive
using TypeKey = std::uint16_t;    // 0: no extension (or too many kinds)

// What the walk learnt about a file besides its sizes.
namespace file_marks {
inline constexpr std::uint8_t kUnreadable = 1;  // listed, but could not be looked at
inline constexpr std::uint8_t kHardLinked = 2;  // has more than one name
inline constexpr std::uint8_t kLink = 4;        // a symbolic link (or other reparse point)
}  // namespace file_marks

class FileStore {
  public:
    FileStore();

    // Called in the walk's order: the root first, then each directory as it
    // is found, its files right after or, for a scan read back, when the
    // directory ends; a directory's files come together and are consecutive.
    void Reset(std::string_view rootPath);
    void DirectoryFound(std::uint64_t parentSlot, std::uint64_t slot, std::string_view name);
    // `allocated`: the space the file takes on disk; `marks`: file_marks.
    void AddFile(std::uint64_t slot, std::string_view name, std::uint64_t size,
                 std::uint64_t allocated = 0, std::uint8_t marks = 0);
    // Keeps only the root's own files (the directories are kept all the
    // same), for a view of the root alone. Kept across Reset.
    void SetRootFilesOnly(bool only) { rootFilesOnly_ = only; }

    std::size_t DirectoryCount() const { return dirs_.size(); }
    FileIndex FileCount() const { return fileCount_; }
    // The length of every file added so far, for a walk's progress.
    std::uint64_t TotalLength() const { return totalLength_; }

    DirIndex Parent(DirIndex dir) const { return dirs_[dir].parent; }  // root: itself
    std::string_view DirectoryName(DirIndex dir) const;
    FileIndex FirstFile(DirIndex dir) const { return dirs_[dir].firstFile; }
    std::uint32_t FilesIn(DirIndex dir) const { return dirs_[dir].fileCount; }
    // The full path, joined with the platform's separator.
    std::string Path(DirIndex dir) const;

    std::uint64_t FileSize(FileIndex file) const { return Record(file).size; }
    std::uint64_t FileAllocated(FileIndex file) const { return Record(file).allocated; }
    std::uint8_t FileMarks(FileIndex file) const { return Record(file).marks; }
    std::string_view FileName(FileIndex file) const;
    TypeKey FileType(FileIndex file) const { return Record(file).type; }

    std::size_t TypeCount() const { return typeNames_.size(); }
    // The extension in lower case without its dot; empty for key 0.
    const std::string& TypeName(TypeKey key) const { return typeNames_[key]; }

    // Bytes held, for the benchmark: per-file records and names, not the
    // directories.
    std::size_t FileBytes() const;
    std::size_t MemoryBytes() const;

  private:
    struct FileRecord {
        std::uint64_t size;
        std::uint64_t name;  // page << 20 | offset
        std::uint64_t allocated;
        std::uint16_t nameLength;
        TypeKey type;
        std::uint8_t marks;
    };
    struct Dir {
        DirIndex parent;
        std::uint32_t fileCount;
        FileIndex firstFile;
        std::uint64_t name;
        std::uint32_t nameLength;
    };
    static constexpr unsigned kChunkBits = 16;
    static constexpr unsigned kPageBits = 20;

    const FileRecord& Record(FileIndex file) const {
        return chunks_[file >> kChunkBits][file & ((1u << kChunkBits) - 1)];
    }
    std::uint64_t StoreName(std::string_view name);
    std::string_view NameAt(std::uint64_t pos, std::size_t length) const;
    TypeKey TypeOf(std::string_view name);

    std::vector<Dir> dirs_;
    std::vector<std::unique_ptr<FileRecord[]>> chunks_;
    FileIndex fileCount_ = 0;
    DirIndex filling_ = 0;  // the directory whose files came last
    std::uint64_t totalLength_ = 0;
    std::vector<std::unique_ptr<char[]>> pages_;
    std::size_t pageUsed_ = 0;
    std::vector<std::string> typeNames_;
    std::unordered_map<std::string, TypeKey> typeKeys_;
    bool rootFilesOnly_ = false;
};

// The type of a file name: the lower-case extension after the last dot,
// when that dot does not start the name and the extension is short and plain;
// otherwise empty.
std::string TypeOfName(std::string_view name);

}  // namespace tolvane
