// Every file type of a run or of a subtree, with what it takes.
#pragma once

#include <vector>

#include "analysis/file_scope.h"

namespace tolvane {

struct TypeRow {
    TypeKey type = 0;
    std::uint64_t total = 0;  // in the scope's measure
    std::uint64_t files = 0;
    FileRef largest;  // the first found of the largest size
};

struct TypeTable {
    std::vector<TypeRow> rows;  // every type with files: largest total first
    std::uint64_t total = 0;    // of all files in the scope
};

// Types of equal totals: more files first, then the type first met.
TypeTable TypesOf(const FileScope& scope);

}  // namespace tolvane
