// tolvane-scan --duplicates: after the walk, the files stored twice and the
// directories whose whole content is another's. On a terminal a readable
// list, largest reclaimable first; in a pipe the groups exactly as jdupes and
// fdupes print them, so scripts written for those work unchanged.
#pragma once

#include <cstdio>
#include <string>

#include "duplicates/duplicate_search.h"
#include "model/file_store.h"
#include "model/size_unit.h"

namespace tolvane::cli {

struct DuplicateRequest {
    bool wanted = false;       // --duplicates
    bool directories = false;  // --duplicates-dirs: directory groups to a pipe too
    bool nullEnded = false;    // -0, --null
    DuplicateSettings settings;
};

struct DuplicateStyle {
    // A terminal gets sizes, counts and names shown safely; anything else
    // the bytes of the paths, one a line, groups after an empty line.
    bool terminal = false;
    bool utf8 = true;
    // In a pipe: directory groups (before the file groups they cover,
    // which are then left out, as on a terminal).
    bool directories = false;
    // In a pipe: each path ends with NUL, each group with a second NUL.
    bool nullEnded = false;
    bool unitGiven = false;  // sizes in `unit` instead of binary units
    SizeUnit unit;
};

void PrintDuplicates(const FileStore& files, const DuplicateResult& result,
                     const DuplicateStyle& style, std::FILE* out);

// "1M" and the like: a whole number of bytes, or of KiB, MiB, GiB or TiB
// with K, M, G or T (any case, an optional "B" or "iB" after it). False when
// it is none or does not fit 64 bits.
bool ParseSize(std::string_view text, std::uint64_t& bytes);

// Searches the files of a finished walk and prints what it found on standard
// output, the progress and the files it cannot read on standard error.
// Returns 0, kSomethingNotRead when a file could not be read, or 128 + the
// signal that stopped it.
int FindAndPrintDuplicates(const FileStore& files, const DuplicateRequest& request, bool unitGiven,
                           UnitChoice unit);

}  // namespace tolvane::cli
