/*
 * Stores the directories and files a walk reports, in compact form. Directories are Dir entries in
 * discovery order; files are FileRecords in fixed-size chunks; every name sits length-prefixed in
 * large pages, addressed by a page and offset packed into one number. DirectoryFound must come
 * before the directory's files, and AddFile keeps each directory's files in one run starting at
 * firstFile. Allocated space or times too big for a record's 32-bit fields go to spilled_, which
 * is kept sorted by file index and read back by binary search. File types are interned to keys,
 * with 0 for none.
 */
#include "model/file_store.h"

#include <algorithm>
#include <cstring>

#include "base/path_rules.h"
#include "text/file_type.h"

namespace tolvane {

namespace {
// Past this many types, new types get key 0. The type sits in bits 8–23 of a record's name field.
constexpr std::size_t kMaxTypes = 65535;
// A time keeps 48 bits either way of 1970.
constexpr std::int64_t kTimeLimit = std::int64_t{1} << 47;

// Clamped inside ±2^47, so any time fits 48 signed bits.
std::int64_t PackTime(FileTime t) {
    return std::clamp<std::int64_t>(t, -kTimeLimit + 1, kTimeLimit - 1);
}
// Allocated space is stored as a count of 512-byte blocks.
constexpr std::uint64_t kBlock = 512;
// A length byte of 255 means a four-byte length follows.
constexpr std::uint32_t kLongName = 255;
}  // namespace

FileStore::FileStore() { Reset({}); }

// The root is directory 0 and is its own parent. typeNames_ starts with one empty entry, so key 0
// means no type. rootFilesOnly_ is left as it is.
void FileStore::Reset(std::string_view rootPath) {
    dirs_.clear();
    chunks_.clear();
    fileCount_ = 0;
    totalLength_ = 0;
    pages_.clear();
    pageUsed_ = 0;
    typeNames_.assign(1, std::string());
    typeKeys_.clear();
    filling_ = 0;
    spilled_.clear();
    Dir root{};
    root.parent = 0;
    root.name = StoreName(rootPath);
    dirs_.push_back(root);
}

// Layout: one length byte, or 255 plus four length bytes, then the name. "abc" needs 4 bytes. The
// position is the page index shifted by kPageBits, OR the offset.
std::uint64_t FileStore::StoreName(std::string_view name) {
    constexpr std::size_t kPage = std::size_t{1} << kPageBits;
    const auto length = static_cast<std::uint32_t>(name.size());
    const std::size_t head = length < kLongName ? 1 : 1 + sizeof length;
    // A root path may be longer than a page; it gets a page of its own.
    const std::size_t need = head + name.size();
    // A name never straddles pages; whatever is left in the old page stays unused.
    if (pages_.empty() || pageUsed_ + need > kPage) {
        pages_.push_back(std::make_unique_for_overwrite<char[]>(std::max(kPage, need)));
        pageUsed_ = 0;
    }
    const std::uint64_t pos =
        (static_cast<std::uint64_t>(pages_.size() - 1) << kPageBits) | pageUsed_;
    char* at = pages_.back().get() + pageUsed_;
    if (length < kLongName) {
        *at = static_cast<char>(length);
    } else {
        *at = static_cast<char>(kLongName);
        // Copied in native byte order, which is how NameAt reads it back.
        std::memcpy(at + 1, &length, sizeof length);
    }
    if (!name.empty()) std::memcpy(at + head, name.data(), name.size());
    pageUsed_ += need;
    // An oversized page is marked full, so the next name starts a new page.
    if (need > kPage) pageUsed_ = kPage;  // that page is full
    return pos;
}

std::string_view FileStore::NameAt(std::uint64_t pos) const {
    const char* at = pages_[pos >> kPageBits].get() + (pos & ((std::uint64_t{1} << kPageBits) - 1));
    std::uint32_t length = static_cast<unsigned char>(*at);
    if (length < kLongName) return {at + 1, length};
    std::memcpy(&length, at + 1, sizeof length);
    return {at + 1 + sizeof length, length};
}

// Each distinct type string gets one key, reused on later calls.
TypeKey FileStore::TypeOf(std::string_view name) {
    std::string type = TypeOfName(name);
    if (type.empty()) return 0;
    auto it = typeKeys_.find(type);
    if (it != typeKeys_.end()) return it->second;
    if (typeNames_.size() > kMaxTypes) return 0;
    const auto key = static_cast<TypeKey>(typeNames_.size());
    typeNames_.push_back(type);
    typeKeys_.emplace(std::move(type), key);
    return key;
}

void FileStore::DirectoryFound(std::uint64_t parentSlot, std::uint64_t slot,
                               std::string_view name) {
    // Slots come in order; anything else is a walk this store was not reset
    // for, and is left out rather than misfiled.
    if (slot != dirs_.size() + 1 || parentSlot == 0 || parentSlot > dirs_.size()) return;
    Dir d{};
    d.parent = static_cast<DirIndex>(parentSlot - 1);
    // Provisional: if the files arrive later, AddFile resets it.
    d.firstFile = fileCount_;
    d.name = StoreName(name);
    dirs_.push_back(d);
    filling_ = static_cast<DirIndex>(dirs_.size() - 1);
}

void FileStore::AddFile(std::uint64_t slot, std::string_view name, std::uint64_t size,
                        std::uint64_t allocated, std::uint8_t marks, FileTime modified) {
    // A directory's files stay together: they go on while it is the one
    // being filled, or start when it has none yet (a scan read back lists a
    // directory when it ends, after its subdirectories).
    if (slot == 0 || slot > dirs_.size()) return;
    const auto dir = static_cast<DirIndex>(slot - 1);
    // A directory other than the one being filled is accepted only while it has no files, so its
    // files stay one contiguous run.
    if (dir != filling_) {
        if (dirs_[dir].fileCount != 0) return;
        dirs_[dir].firstFile = fileCount_;
        filling_ = dir;
    }
    // totalLength_ counts every file, including those rootFilesOnly_ then leaves out.
    totalLength_ += size;
    if (rootFilesOnly_ && slot != 1) return;
    const FileIndex n = fileCount_;
    // A new chunk starts whenever n is a multiple of the chunk size.
    if ((n & ((FileIndex{1} << kChunkBits) - 1)) == 0) {
        chunks_.push_back(std::make_unique<FileRecord[]>(std::size_t{1} << kChunkBits));
    }
    FileRecord& r = chunks_.back()[n & ((FileIndex{1} << kChunkBits) - 1)];
    r.size = size;
    const FileTime time = PackTime(modified);
    // Space fits when it equals the size (flagged with kSpaceIsLength) or is whole blocks that fit
    // in 32 bits: 4096 becomes 8 blocks, while 1000 spills.
    const bool spaceFits =
        allocated == size || (allocated % kBlock == 0 && allocated / kBlock <= 0xffffffffu);
    // Times before 1970, or at kSpilled and beyond, spill; an unknown time is stored as kNoTime.
    const bool timeFits = modified == kUnknownTime || (time >= 0 && time < kSpilled);
    marks &= kMarksShown;
    if (allocated == size) marks |= kSpaceIsLength;
    r.blocks = allocated == size || !spaceFits ? 0 : static_cast<std::uint32_t>(allocated / kBlock);
    if (spaceFits && timeFits) {
        r.time = modified == kUnknownTime ? kNoTime : static_cast<std::uint32_t>(time);
    } else {
        r.time = kSpilled;
        // n only grows, so spilled_ stays sorted by file, as SpilledOf's lower_bound needs.
        spilled_.push_back({n, allocated, modified == kUnknownTime ? kUnknownTime : time});
    }
    // One field: the name position shifted left 24 bits, the type key in bits 8–23, and marks in
    // the low byte.
    r.name = StoreName(name) << 24 | std::uint64_t{TypeOf(name)} << 8 | marks;
    ++fileCount_;
    ++dirs_[dir].fileCount;
}

void FileStore::MarkCountedBefore(std::uint64_t slot, std::uint64_t file) {
    // file is an index within the directory, converted through firstFile.
    if (slot == 0 || slot > dirs_.size() || file >= dirs_[slot - 1].fileCount) return;
    Record(dirs_[slot - 1].firstFile + file).name |= file_marks::kCountedBefore;
}

void FileStore::MarkNamedBefore(std::uint64_t slot, std::uint64_t file) {
    if (slot == 0 || slot > dirs_.size() || file >= dirs_[slot - 1].fileCount) return;
    Record(dirs_[slot - 1].firstFile + file).name |= file_marks::kNamedBefore;
}

std::string_view FileStore::DirectoryName(DirIndex dir) const { return NameAt(dirs_[dir].name); }

std::string_view FileStore::FileName(FileIndex file) const {
    return NameAt(Record(file).name >> 24);
}

// Valid only for a file whose record holds kSpilled.
const FileStore::Spilled& FileStore::SpilledOf(FileIndex file) const {
    return *std::lower_bound(spilled_.begin(), spilled_.end(), file,
                             [](const Spilled& s, FileIndex f) { return s.file < f; });
}

std::uint64_t FileStore::FileAllocated(FileIndex file) const {
    const FileRecord& r = Record(file);
    // Checked in this order: space equal to the size, then a spilled entry, then blocks times 512.
    if (r.name & kSpaceIsLength) return r.size;
    if (r.time == kSpilled) return SpilledOf(file).allocated;
    return std::uint64_t{r.blocks} * kBlock;
}

FileTime FileStore::FileModified(FileIndex file) const {
    const FileRecord& r = Record(file);
    if (r.time == kNoTime) return kUnknownTime;
    if (r.time == kSpilled) return SpilledOf(file).modified;
    return r.time;
}

DirIndex FileStore::SubtreeEnd(DirIndex dir) const {
    // In depth-first order a directory's subtree ends at the first directory
    // whose parent comes before it.
    auto end = static_cast<DirIndex>(dir + 1);
    while (end < dirs_.size() && dirs_[end].parent >= dir) ++end;
    return end;
}

std::string FileStore::Path(DirIndex dir) const {
    std::vector<DirIndex> chain;
    // Collects ancestors leaf-first, then appends their names root-down onto the root's stored
    // path.
    while (dir != 0) {
        chain.push_back(dir);
        dir = dirs_[dir].parent;
    }
    std::string path(DirectoryName(0));
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) AppendChild(path, DirectoryName(*it));
    return path;
}

std::size_t FileStore::FileBytes() const {
    std::size_t pageBytes = 0;
    // Every page is counted at the standard page size.
    for (std::size_t i = 0; i < pages_.size(); ++i) pageBytes += std::size_t{1} << kPageBits;
    return chunks_.size() * (sizeof(FileRecord) << kChunkBits) +
           chunks_.capacity() * sizeof(chunks_[0]) + pageBytes +
           pages_.capacity() * sizeof(pages_[0]);
}

std::size_t FileStore::MemoryBytes() const {
    std::size_t types = 0;
    for (const std::string& t : typeNames_) types += sizeof(t) + t.capacity() + 32;
    return FileBytes() + dirs_.capacity() * sizeof(Dir) + spilled_.capacity() * sizeof(Spilled) +
           types;
}

}  // namespace tolvane
