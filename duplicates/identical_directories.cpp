#include "duplicates/identical_directories.h"

#include <xxhash.h>

#include <algorithm>
#include <unordered_map>

namespace tolvane::duplicates {
namespace {

// One line of a directory's content: a file (its length and hash) or a
// subdirectory (its hash), tagged so a file never equals a directory.
struct Entry {
    std::uint64_t tag;  // 0: file, 1: directory
    std::uint64_t size;
    ContentHash hash;
    friend auto operator<=>(const Entry&, const Entry&) = default;
};
static_assert(sizeof(Entry) == 32);

ContentHash HashEntries(std::vector<Entry>& entries) {
    std::sort(entries.begin(), entries.end());
    const XXH128_hash_t h = XXH3_128bits(entries.data(), entries.size() * sizeof(Entry));
    return {h.low64, h.high64};
}

struct HashKey {
    std::size_t operator()(const ContentHash& h) const { return static_cast<std::size_t>(h.low); }
};

}  // namespace

void CountDuplicatedBytes(const FileStore& files, DuplicateResult& result) {
    const std::size_t dirCount = files.DirectoryCount();
    std::vector<std::uint64_t>& bytes = result.duplicatedBytes;
    bytes.assign(dirCount, 0);
    for (const DuplicateGroup& g : result.groups) {
        // The first in the walk's order is the original; the rest are copies.
        for (std::size_t i = 1; i < g.files.size(); ++i) bytes[g.dirs[i]] += g.size;
    }
    // Children come after their parent: a pass from the end rolls them up.
    for (std::size_t d = dirCount; d-- > 1;)
        bytes[files.Parent(static_cast<DirIndex>(d))] += bytes[d];
}

void FindIdenticalDirectories(const FileStore& files, const std::vector<HashedFile>& hashed,
                              DuplicateResult& result) {
    CountDuplicatedBytes(files, result);
    const std::size_t dirCount = files.DirectoryCount();
    enum State : std::uint8_t { kEmpty, kKnown, kUnknown };
    std::vector<State> state(dirCount, kEmpty);
    std::vector<ContentHash> hash(dirCount);
    std::vector<std::uint64_t> size(dirCount, 0);
    // The entries each directory's subdirectories gave it, filled from the
    // deepest up.
    std::vector<std::vector<Entry>> pending(dirCount);
    std::vector<Entry> entries;
    for (std::size_t d = dirCount; d-- > 0;) {
        const auto dir = static_cast<DirIndex>(d);
        entries = std::move(pending[d]);
        pending[d] = {};
        State s = state[d];  // kUnknown when a subdirectory was
        const FileIndex first = files.FirstFile(dir);
        const FileIndex end = first + files.FilesIn(dir);
        auto it = std::lower_bound(hashed.begin(), hashed.end(), first,
                                   [](const HashedFile& h, FileIndex f) { return h.file < f; });
        for (FileIndex f = first; f < end; ++f) {
            const std::uint64_t length = files.FileSize(f);
            size[d] += length;
            while (it != hashed.end() && it->file < f) ++it;
            const bool link =
                (files.FileMarks(f) & (file_marks::kLink | file_marks::kUnreadable)) != 0;
            if (!link && it != hashed.end() && it->file == f) {
                entries.push_back({0, length, it->hash});
                if (s == kEmpty) s = kKnown;
            } else if (!link && length == 0) {
                entries.push_back({0, 0, {}});
                if (s == kEmpty) s = kKnown;
            } else {
                s = kUnknown;
            }
        }
        state[d] = s;
        if (s == kKnown) hash[d] = HashEntries(entries);
        if (d == 0) break;
        const DirIndex parent = files.Parent(dir);
        size[parent] += size[d];
        if (s == kUnknown)
            state[parent] = kUnknown;
        else if (s == kKnown && state[parent] != kUnknown) {
            pending[parent].push_back({1, size[d], hash[d]});
            state[parent] = kKnown;  // holds something, if only directories
        }
    }

    // Directories by content; only those with something in them.
    std::unordered_map<ContentHash, std::vector<DirIndex>, HashKey> byHash;
    for (std::size_t d = 0; d < dirCount; ++d) {
        if (state[d] == kKnown && size[d] > 0) byHash[hash[d]].push_back(static_cast<DirIndex>(d));
    }
    std::vector<bool> inGroup(dirCount, false);
    for (const auto& [h, dirs] : byHash) {
        if (dirs.size() < 2) continue;
        for (DirIndex d : dirs) inGroup[d] = true;
    }
    // The outermost only: a group whose every member lies in a directory of
    // a group is said by that group.
    for (auto& [h, dirs] : byHash) {
        if (dirs.size() < 2) continue;
        const bool inner = std::all_of(dirs.begin(), dirs.end(), [&](DirIndex d) {
            return d != 0 && inGroup[files.Parent(d)];
        });
        if (inner) continue;
        DirectoryGroup g;
        g.size = size[dirs.front()];
        g.dirs = dirs;  // filled in the walk's order
        result.directoryGroups.push_back(std::move(g));
    }
    std::sort(result.directoryGroups.begin(), result.directoryGroups.end(),
              [](const DirectoryGroup& a, const DirectoryGroup& b) {
                  if (a.Reclaimable() != b.Reclaimable()) return a.Reclaimable() > b.Reclaimable();
                  return a.dirs.front() < b.dirs.front();
              });
    // Each directory's nearest reported group at or above it; parents come
    // first. A file group is covered when all its files share one: that
    // group's line already says they are copies.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> nearest(dirCount, kNone);
    for (std::size_t g = 0; g < result.directoryGroups.size(); ++g) {
        for (DirIndex d : result.directoryGroups[g].dirs) nearest[d] = g;
    }
    for (std::size_t d = 1; d < dirCount; ++d) {
        if (nearest[d] == kNone) nearest[d] = nearest[files.Parent(static_cast<DirIndex>(d))];
    }
    result.covered.assign(result.groups.size(), false);
    for (std::size_t i = 0; i < result.groups.size(); ++i) {
        const DuplicateGroup& g = result.groups[i];
        const std::size_t first = nearest[g.dirs.front()];
        result.covered[i] =
            first != kNone && std::all_of(g.dirs.begin(), g.dirs.end(),
                                          [&](DirIndex d) { return nearest[d] == first; });
    }
}

}  // namespace tolvane::duplicates
