// What `tolvane-scan ROOT` prints when no output is asked for: the root's
// total, then its subdirectories and files, largest first, one a line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/file_scope.h"
#include "model/directory_tree.h"
#include "model/file_store.h"
#include "model/size_unit.h"

namespace tolvane::cli {

struct RootEntry {
    std::string_view name;
    std::uint64_t size;  // in the measure shown
    bool directory;
};

// The root's entries, largest first; equal sizes in byte order of names.
// `files` needs only the root's own files, unless `times` is given: then
// every size counts only the files (all levels) modified in that period,
// and `files` must hold every file.
std::vector<RootEntry> LargestRootEntries(const DirectoryTree& tree, const FileStore& files,
                                          const std::optional<Period>& times = std::nullopt);

struct RootEntriesStyle {
    // On a terminal: sizes in binary units, a share bar, names shown safely
    // and cut to `columns`; at most `rows` entries, then how many are left.
    bool terminal = false;
    std::size_t columns = 80;
    std::size_t rows = 0;  // 0: every entry
    bool utf8 = true;
    // Not on a terminal: "size<TAB>path" lines, sizes in binary units, or
    // in `unit` when it was asked for.
    bool unitGiven = false;
    SizeUnit unit;
    // What ends each of those lines: '\0' for -0.
    char end = '\n';
    // --older-than, --newer-than: count only the files modified in it.
    std::optional<Period> times;
};

void PrintRootEntries(const DirectoryTree& tree, const FileStore& files,
                      const RootEntriesStyle& style, std::FILE* out);

}  // namespace tolvane::cli
