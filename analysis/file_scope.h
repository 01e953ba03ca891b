// What a query over a run's files looks at: the whole run or one directory's
// subtree, measured as the tree shows totals (length or space on disk).
#pragma once

#include "model/file_store.h"
#include "model/size_unit.h"

namespace tolvane {

struct FileScope {
    const FileStore& store;
    DirIndex top = 0;  // 0: the root, the whole run
    Measure measure = Measure::kLength;

    std::uint64_t Size(FileIndex file) const { return store.FileShown(file, measure); }

    // Calls `visit(dir, file)` for every file in the scope, directory by
    // directory in the order they were found.
    template <class Visit>
    void ForEachFile(Visit&& visit) const {
        const auto end =
            top == 0 ? static_cast<DirIndex>(store.DirectoryCount()) : store.SubtreeEnd(top);
        for (DirIndex d = top; d < end; ++d) {
            const FileIndex first = store.FirstFile(d);
            for (FileIndex f = first, last = first + store.FilesIn(d); f < last; ++f) visit(d, f);
        }
    }
    // The same, over the files as the tree's totals count them: another name
    // of a file counted before (links counted once) is left out.
    template <class Visit>
    void ForEachCountedFile(Visit&& visit) const {
        ForEachFile([&](DirIndex d, FileIndex f) {
            if (!store.CountedBefore(f)) visit(d, f);
        });
    }
};

// A file and the directory that holds it (a store does not look that up).
struct FileRef {
    FileIndex file = 0;
    DirIndex dir = 0;
    bool operator==(const FileRef&) const = default;
};

// A span of modification times: from `from` up to (not including) `to`.
// kUnknownTime is the lowest time there is, so {kUnknownTime, kUnknownTime
// + 1} holds exactly the files whose time is unknown.
struct Period {
    FileTime from = kUnknownTime;
    FileTime to = kUnknownTime;
    bool Holds(FileTime t) const { return t >= from && t < to; }
};

// Which files a list of the largest keeps: of one type, from one period.
struct FileFilter {
    bool anyType = true;
    TypeKey type = 0;
    bool anyTime = true;
    Period period;

    bool Keeps(const FileStore& store, FileIndex file) const {
        return (anyType || store.FileType(file) == type) &&
               (anyTime || period.Holds(store.FileModified(file)));
    }
};

// Every directory's total in the scope's measure, indexed by DirIndex (the
// files below it, all levels): one pass over the files and one over the
// directories.
std::vector<std::uint64_t> DirectoryTotals(const FileStore& store, Measure measure);

}  // namespace tolvane
