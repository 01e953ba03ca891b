// What changed among a run's files since an earlier run it is compared
// with. The earlier run kept directories only (a data file, a remembered
// run), so a file's own growth is not known; what is known is whether its
// directory is new since then (every file in it is new) and whether the file
// was modified since then. The Largest Files, Types and Age views show these.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/file_scope.h"

namespace tolvane {

enum class FileChangeKind : std::uint8_t {
    kUnchanged,  // or not known to have changed
    kModified,   // modified since the earlier run, in a directory it held
    kNew,        // in a directory the earlier run did not hold
};

struct FileChange {
    // When the earlier run was taken: a file modified at or after this time
    // changed since. kUnknownTime when not known (only new directories count).
    FileTime since = kUnknownTime;
    // Indexed by DirIndex: the directory is new since the earlier run.
    std::vector<bool> newDirectory;

    FileChangeKind Of(const FileStore& store, DirIndex dir, FileIndex file) const {
        if (dir < newDirectory.size() && newDirectory[dir]) return FileChangeKind::kNew;
        const FileTime t = store.FileModified(file);
        if (since != kUnknownTime && t != kUnknownTime && t >= since)
            return FileChangeKind::kModified;
        return FileChangeKind::kUnchanged;
    }
    bool Added(const FileStore& store, DirIndex dir, FileIndex file) const {
        return Of(store, dir, file) != FileChangeKind::kUnchanged;
    }
};

}  // namespace tolvane
