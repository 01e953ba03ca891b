// The directory side of the duplicate search: which directories hold the
// same content as others (bottom-up from the content hashes of their files),
// and how many bytes below each directory are copies of files elsewhere.
#pragma once

#include <vector>

#include "duplicates/content_reader.h"
#include "duplicates/duplicate_search.h"
#include "model/file_store.h"

namespace tolvane::duplicates {

// A file whose content the search hashed; every name of a file gets one.
struct HashedFile {
    FileIndex file;
    ContentHash hash;
};

// Fills `result.directoryGroups`, `result.covered` (one per group of
// `result.groups`) and `result.duplicatedBytes`. `hashed` is in the order of
// the files. A directory's hash takes in its files' lengths and hashes and
// its subdirectories' hashes, each sorted, so names and order play no part;
// a directory with nothing below it but empty directories does not count,
// and one holding a file of unknown content (a link, a file not read) has no
// hash and matches nothing.
void FindIdenticalDirectories(const FileStore& files, const std::vector<HashedFile>& hashed,
                              DuplicateResult& result);
// Only the duplicated bytes (when the directories were not asked for).
void CountDuplicatedBytes(const FileStore& files, DuplicateResult& result);

}  // namespace tolvane::duplicates
