// A directory's entries, read whole. Names live in one buffer and entries in
// one array, so a listing of 200,000 files is two allocations, not 200,000.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_time.h"
#include "base/large_pages.h"

namespace tolvane {

// Attribute bits, in the values the Windows file search uses, so the rules
// about them read the same on every platform.
namespace attributes {
inline constexpr std::uint32_t kHidden = 0x2;
inline constexpr std::uint32_t kSystem = 0x4;
inline constexpr std::uint32_t kDirectory = 0x10;
inline constexpr std::uint32_t kArchive = 0x20;
inline constexpr std::uint32_t kReparsePoint = 0x400;
// Not a Windows bit: marks an entry whose type or size is still to be read,
// and one that vanished before it could be.
inline constexpr std::uint32_t kUnread = 0x40000000;
inline constexpr std::uint32_t kVanished = 0x80000000;
// Not a Windows bit either: left out by the walk's exclusions (never sized,
// never descended); Finish sets such entries apart.
inline constexpr std::uint32_t kExcluded = 0x20000000;
}  // namespace attributes

// A file with more than one hard link, as the file system names it (the
// device in the kernel's own 32-bit form); all zero for any other entry, so
// only linked files need remembering to count each once.
struct LinkIdentity {
    std::uint64_t inode = 0;
    std::uint32_t device = 0;
    std::uint32_t links = 0;
    bool Linked() const { return links > 1; }
};

// One entry of a listing: a view into it, valid while the listing is.
struct SearchEntry {
    std::string_view name;
    std::uint32_t attributes = 0;
    std::uint64_t size = 0;
    // The space the file takes on disk (allocated blocks), which a sparse
    // file keeps far below its size. Directories carry 0.
    std::uint64_t allocated = 0;
    LinkIdentity link;
    // The platform's error code when the entry was listed but could not be
    // stat'ed: it then counts as a file of 0 bytes.
    int error = 0;
    // The last modification; kUnknownTime until the entry is stat'ed.
    FileTime modified = kUnknownTime;

    // The directory bit decides, except that links, junctions and other
    // reparse points are never descended: they count as entries of their own
    // size, so a link loop cannot hang or double-count a walk.
    bool IsDirectory() const {
        return (attributes & attributes::kDirectory) != 0 &&
               (attributes & attributes::kReparsePoint) == 0;
    }
};

// An entry a run keeps as a file (in its file store, numbered in listing
// order): anything but a directory, or an entry gone before it was looked at.
inline bool IsStoredFile(const SearchEntry& e) {
    return !e.IsDirectory() && (e.attributes & attributes::kVanished) == 0;
}

// Cuts a name out of a fixed-width field at its first NUL.
std::string_view TrimAtNul(std::string_view field);

class Listing {
  public:
    void Clear() {
        names_.clear();
        entries_.clear();
        excluded_.clear();
        subdirectories_ = 0;
        mountPoint = false;
        readError = 0;
    }
    // Adds an entry named as the platform gives it: cut at its first NUL,
    // and left out when it is "." or "..". Windows lists those first except
    // at a drive root, Linux anywhere, and other file systems reached through
    // a redirector where they like: done here, no source and no caller need
    // care.
    void Add(std::string_view name, std::uint32_t attrs, std::uint64_t size,
             FileTime modified = kUnknownTime);
    // Byte-wise name order, so identical trees give identical outputs on any
    // machine whatever order the file system's readdir returns. (Windows
    // keeps the order FindNextFileW returns, which is the file system's own.)
    void SortByName();
    void Set(std::size_t i, std::uint32_t attrs, std::uint64_t size, int error = 0) {
        entries_[i].attributes = attrs;
        entries_[i].size = size;
        entries_[i].allocated = size;
        entries_[i].error = error;
    }
    void Set(std::size_t i, std::uint32_t attrs, std::uint64_t size, std::uint64_t allocated,
             LinkIdentity link, int error = 0) {
        entries_[i].attributes = attrs;
        entries_[i].size = size;
        entries_[i].allocated = allocated;
        entries_[i].inode = link.inode;
        entries_[i].device = link.device;
        entries_[i].links = link.links;
        entries_[i].error = error;
    }
    // A time no calendar holds is kept as not known (KnownTime).
    void SetModified(std::size_t i, FileTime modified) {
        entries_[i].modified = KnownTime(modified);
    }
    // Marks an entry as left out (see scan/exclusions.h): it is not sized,
    // and Finish moves it to Excluded.
    void Exclude(std::size_t i) {
        entries_[i].attributes =
            (entries_[i].attributes & ~attributes::kUnread) | attributes::kExcluded;
    }
    // Drops vanished entries, sets the excluded ones apart and counts the
    // subdirectories once every entry's type is known.
    void Finish();

    std::size_t Size() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    SearchEntry At(std::size_t i) const {
        const Entry& e = entries_[i];
        return {std::string_view(names_).substr(e.nameOffset, e.nameLength),
                e.attributes,
                e.size,
                e.allocated,
                LinkIdentity{e.inode, e.device, e.links},
                e.error,
                e.modified};
    }
    // The name of entry i with a NUL after it, as a system call takes it: no
    // copy per stat of a huge directory.
    const char* TerminatedName(std::size_t i) const {
        return names_.data() + entries_[i].nameOffset;
    }
    // Room for about this many entries and bytes of names, when the source
    // can tell a directory is large before reading it all.
    void Reserve(std::size_t entries, std::size_t nameBytes) {
        entries_.reserve(entries);
        names_.reserve(nameBytes);
        AdviseLargePages(entries_.data(), entries_.capacity() * sizeof(Entry));
        AdviseLargePages(names_.data(), names_.capacity());
    }
    std::size_t Subdirectories() const { return subdirectories_; }
    std::size_t ByteSize() const {
        return names_.capacity() + (entries_.capacity() + excluded_.capacity()) * sizeof(Entry);
    }
    // The entries the walk's exclusions left out, in listing order: only
    // their names are known (and whether the directory bit was listed).
    // Not among the entries above, so nothing that walks or counts sees them.
    std::size_t ExcludedCount() const { return excluded_.size(); }
    std::string_view ExcludedName(std::size_t i) const {
        return std::string_view(names_).substr(excluded_[i].nameOffset, excluded_[i].nameLength);
    }
    bool ExcludedIsDirectory(std::size_t i) const {
        return (excluded_[i].attributes & attributes::kDirectory) != 0;
    }

    // The entries in order, for a range-for; each a view like At's.
    class Iterator {
      public:
        using value_type = SearchEntry;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        SearchEntry operator*() const { return listing_->At(i_); }
        Iterator& operator++() {
            ++i_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator was = *this;
            ++i_;
            return was;
        }
        bool operator==(const Iterator&) const = default;

      private:
        friend class Listing;
        Iterator(const Listing* listing, std::size_t i) : listing_(listing), i_(i) {}
        const Listing* listing_ = nullptr;
        std::size_t i_ = 0;
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, entries_.size()}; }
    // The directory is the root of another mount: found, not descended.
    bool mountPoint = false;
    // The platform's error code when the directory could not be opened or
    // read (the listing is then empty); 0 when it was read, and when it
    // vanished between its parent's listing and its own, which is no error.
    int readError = 0;

  private:
    // Directories of this many entries and more are sorted by keys.
    static constexpr std::size_t kKeyedSortFrom = 64;
    struct Entry {
        std::uint32_t nameOffset;
        std::uint32_t nameLength;
        std::uint32_t attributes;
        std::uint32_t device;
        std::uint64_t size;
        std::uint64_t allocated;
        std::uint64_t inode;
        std::uint32_t links;
        int error;  // in the padding after `links`: no larger
        FileTime modified;
    };
    std::string names_;
    std::vector<Entry> entries_;
    std::vector<Entry> excluded_;
    std::size_t subdirectories_ = 0;
};

}  // namespace tolvane
