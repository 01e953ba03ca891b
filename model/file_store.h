// Every file of a run: its length, the space it takes on disk, its last
// modification, its name and the key of its type, grouped by directory, for
// the map and the queries over files. Filled from the walk's listings as they
// are read; the directory tree holds directories only, and a million files
// must not cost a million objects.
//
// A file costs 24 bytes plus its name and a byte of its length (names in
// 1 MiB pages, records in chunks of 64K, so neither grows by doubling a block
// of all files): ten million files are the window's largest cost. The space
// on disk is kept in 512-byte blocks and the time in 32 bits of seconds after
// 1970; the few files outside that (a sparse file of terabytes, a time before
// 1970 or after 2105, a space that is no number of blocks) keep both in a
// list beside the records. Times keep 48 bits of seconds (four million years
// either way of 1970).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/file_time.h"
#include "model/size_unit.h"

namespace tolvane {

using DirIndex = std::uint32_t;   // the directory's slot - 1: the root is 0
using FileIndex = std::uint64_t;  // files of one directory are consecutive
using TypeKey = std::uint16_t;    // 0: no extension (or too many kinds)

// What the walk learnt about a file besides its sizes.
namespace file_marks {
inline constexpr std::uint8_t kUnreadable = 1;  // listed, but could not be looked at
inline constexpr std::uint8_t kHardLinked = 2;  // has more than one name
inline constexpr std::uint8_t kLink = 4;        // a symbolic link (or other reparse point)
// Counting links once: another name of a file met before, whose size the
// totals hold under that first name only.
inline constexpr std::uint8_t kCountedBefore = 8;
// Counting every name: another name of a file met before, counted again in
// the totals (noted so that counting once can be done afterwards).
inline constexpr std::uint8_t kNamedBefore = 16;
}  // namespace file_marks

class FileStore {
  public:
    FileStore();

    // Called in the walk's order: the root first, then each directory as it
    // is found, its files right after or, for a scan read back, when the
    // directory ends; a directory's files come together and are consecutive.
    void Reset(std::string_view rootPath);
    void DirectoryFound(std::uint64_t parentSlot, std::uint64_t slot, std::string_view name);
    // `allocated`: the space the file takes on disk; `marks`: file_marks;
    // `modified`: its last modification, when known.
    void AddFile(std::uint64_t slot, std::string_view name, std::uint64_t size,
                 std::uint64_t allocated, std::uint8_t marks = 0, FileTime modified = kUnknownTime);
    // A file known by its length only (its space on disk taken to be the
    // same, its time unknown).
    void AddFile(std::uint64_t slot, std::string_view name, std::uint64_t size) {
        AddFile(slot, name, size, size);
    }
    // Keeps only the root's own files (the directories are kept all the
    // same), for a view of the root alone. Kept across Reset.
    void SetRootFilesOnly(bool only) { rootFilesOnly_ = only; }
    bool RootFilesOnly() const { return rootFilesOnly_; }
    // The directory's file number `file` (from 0, in the order added) is
    // another name of a file counted before (file_marks::kCountedBefore).
    void MarkCountedBefore(std::uint64_t slot, std::uint64_t file);
    // The same, for a file counted under this name too (kNamedBefore).
    void MarkNamedBefore(std::uint64_t slot, std::uint64_t file);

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
    // Directories are numbered as they were found, depth first, so a
    // directory and everything below it are the directories from `dir` up
    // to (not including) this one.
    DirIndex SubtreeEnd(DirIndex dir) const;

    std::uint64_t FileSize(FileIndex file) const { return Record(file).size; }
    std::uint64_t FileAllocated(FileIndex file) const;
    std::uint64_t FileShown(FileIndex file, Measure measure) const {
        return measure == Measure::kAllocated ? FileAllocated(file) : Record(file).size;
    }
    // kUnknownTime when the walk could not read it or the scan holds none.
    FileTime FileModified(FileIndex file) const;
    std::uint8_t FileMarks(FileIndex file) const {
        return static_cast<std::uint8_t>(Record(file).name & kMarksShown);
    }
    std::string_view FileName(FileIndex file) const;
    bool CountedBefore(FileIndex file) const {
        return (Record(file).name & file_marks::kCountedBefore) != 0;
    }
    // The file's size in `measure` as the totals count it: nothing for a
    // name counted before.
    std::uint64_t FileCounted(FileIndex file, Measure measure) const {
        return CountedBefore(file) ? 0 : FileShown(file, measure);
    }
    TypeKey FileType(FileIndex file) const {
        return static_cast<TypeKey>(Record(file).name >> 8 & 0xffff);
    }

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
        std::uint64_t name;    // (page << 20 | offset) << 24 | type << 8 | marks
        std::uint32_t blocks;  // the space on disk / 512
        std::uint32_t time;    // seconds after 1970, or kNoTime, or kSpilled
    };
    static_assert(sizeof(FileRecord) == 24);
    // A file whose space or time does not fit its record keeps both here,
    // in the order of the files.
    struct Spilled {
        FileIndex file;
        std::uint64_t allocated;
        FileTime modified;
    };
    struct Dir {
        DirIndex parent;
        std::uint32_t fileCount;
        FileIndex firstFile;
        std::uint64_t name;
    };
    static constexpr unsigned kChunkBits = 16;
    static constexpr unsigned kPageBits = 20;

    const FileRecord& Record(FileIndex file) const {
        return chunks_[file >> kChunkBits][file & ((1u << kChunkBits) - 1)];
    }
    FileRecord& Record(FileIndex file) {
        return chunks_[file >> kChunkBits][file & ((1u << kChunkBits) - 1)];
    }
    // A mark of the store's own beside the walk's: the space on disk is the
    // length (as a scan without sizes on disk has it).
    static constexpr std::uint8_t kSpaceIsLength = 0x80;
    static constexpr std::uint8_t kMarksShown = 0x7f;
    // Times of the record: unknown, or see the spilled list for both the
    // time and the space.
    static constexpr std::uint32_t kNoTime = 0xffffffffu;
    static constexpr std::uint32_t kSpilled = 0xfffffffeu;
    const Spilled& SpilledOf(FileIndex file) const;

    // A name is stored after its length: one byte below 255, else 255 and
    // four bytes.
    std::uint64_t StoreName(std::string_view name);
    std::string_view NameAt(std::uint64_t pos) const;
    TypeKey TypeOf(std::string_view name);

    std::vector<Dir> dirs_;
    std::vector<std::unique_ptr<FileRecord[]>> chunks_;
    std::vector<Spilled> spilled_;
    FileIndex fileCount_ = 0;
    DirIndex filling_ = 0;  // the directory whose files came last
    std::uint64_t totalLength_ = 0;
    std::vector<std::unique_ptr<char[]>> pages_;
    std::size_t pageUsed_ = 0;
    std::vector<std::string> typeNames_;
    std::unordered_map<std::string, TypeKey> typeKeys_;
    bool rootFilesOnly_ = false;
};

}  // namespace tolvane
