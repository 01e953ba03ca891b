// Small helpers shared by the Windows tests: reading one listing, walking a
// tree and keeping what the walk reported.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

struct FinishedDirectory {
    std::string path;
    std::uint64_t size;
    std::uint64_t files;
};

class RecordingSink final : public WalkSink {
  public:
    void DirectoryFound(SlotNumber, SlotNumber, std::string_view, std::string_view) override {}
    bool LevelExhausted(std::uint64_t) override { return true; }
    void DirectoryFinished(std::uint64_t, std::string_view path, SlotNumber, std::uint64_t size,
                           std::uint64_t files) override {
        finished.push_back({std::string(path), size, files});
    }
    void SearchCloseFailed() override { ++closeFailures; }

    std::vector<FinishedDirectory> finished;
    int closeFailures = 0;
};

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
