// Small helpers shared by the Windows tests: reading one listing, walking a
// tree and keeping what the walk reported.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recording_sink.h"
#include "scan/directory_search.h"
#include "scan/size_walk.h"

namespace tolvane::testing {

struct ListedEntry {
    std::string name;
    std::uint32_t attributes;
    std::uint64_t size;
    bool directory;
};

// One directory through the system source, as the walk would read it.
inline std::vector<ListedEntry> ListDirectory(const std::string& path, bool* released = nullptr) {
    auto source = MakeSystemListingSource();
    ListingLease lease = source->Read(path);
    std::vector<ListedEntry> entries;
    for (const SearchEntry e : lease.Entries()) {
        entries.push_back({std::string(e.name), e.attributes, e.size, e.IsDirectory()});
    }
    bool ok = lease.Close();
    if (released) *released = ok;
    return entries;
}

using FinishedDirectory = RecordingSink::Finished;

// Walks `root` to the end; directories in the order they finished, the root last.
inline std::vector<FinishedDirectory> WalkTree(const std::string& root) {
    auto source = MakeSystemListingSource();
    SizeWalk walk(*source);
    walk.Begin(root);
    RecordingSink sink;
    walk.Run(sink);
    return sink.finished;
}

}  // namespace tolvane::testing
