// What the map needs of a run, made once when the run is over (and again when
// the window shows the other total): every directory's rolled-up size, its
// subdirectories and its files each in largest-first order. Laying out again
// at another size or zoom only reads it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "model/file_store.h"
#include "model/size_unit.h"

namespace tolvane::map {

class MapTree {
  public:
    // Sizes in `measure`, as the tree counts its totals: another name of a
    // file counted before adds nothing.
    explicit MapTree(const FileStore& store, Measure measure = Measure::kLength);

    const FileStore& Store() const { return store_; }
    Measure Shown() const { return measure_; }
    std::uint64_t FileBytes(FileIndex file) const { return store_.FileCounted(file, measure_); }
    std::size_t DirectoryCount() const { return bytes_.size(); }
    std::uint64_t Bytes(DirIndex dir) const { return bytes_[dir]; }
    // The bytes of the directory's own files, subdirectories left out.
    std::uint64_t OwnBytes(DirIndex dir) const { return ownBytes_[dir]; }
    std::span<const DirIndex> Children(DirIndex dir) const {
        return {children_.data() + childBegin_[dir], children_.data() + childBegin_[dir + 1]};
    }
    // The directory's k-th largest file.
    FileIndex LargestFile(DirIndex dir, std::uint32_t k) const {
        const FileIndex first = store_.FirstFile(dir);
        return first + fileOrder_[first + k];
    }
    std::size_t MemoryBytes() const;

  private:
    const FileStore& store_;
    Measure measure_;
    std::vector<std::uint64_t> bytes_;
    std::vector<std::uint64_t> ownBytes_;
    std::vector<std::uint32_t> childBegin_;  // one more than directories
    std::vector<DirIndex> children_;
    std::vector<std::uint32_t> fileOrder_;  // per file: offset within its directory
};

}  // namespace tolvane::map
