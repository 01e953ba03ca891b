// Every file type of a run or of a subtree, with what it takes.
#pragma once

#include <vector>

#include "analysis/file_change.h"
#include "analysis/file_scope.h"

namespace tolvane {

struct TypeRow {
    TypeKey type = 0;
    std::uint64_t total = 0;  // in the scope's measure
    std::uint64_t files = 0;
    FileRef largest;  // the first found of the largest size
    // Of the total, what is new or modified since a compared run (with a
    // FileChange only).
    std::uint64_t added = 0;
    std::uint64_t addedFiles = 0;
};

struct TypeTable {
    std::vector<TypeRow> rows;  // every type with files: largest total first
    std::uint64_t total = 0;    // of all files in the scope
    std::uint64_t added = 0;    // of all files, with a FileChange
};

// Types of equal totals: more files first, then the type first met.
// With `change`, each type's files new or modified since the compared run
// are added up too.
TypeTable TypesOf(const FileScope& scope, const FileChange* change = nullptr);

}  // namespace tolvane
