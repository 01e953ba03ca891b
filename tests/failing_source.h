// A listing source in front of the system's that makes chosen directories
// unreadable, chosen entries unstatable and gives chosen entries sizes no
// disk holds, so the walk's handling of those is tested without permissions
// (which do not bite root), races or exabytes.
#pragma once

#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "scan/directory_search.h"

namespace tolvane::testing {

class FailingSource final : public ListingSource {
  public:
    // Paths of directories that cannot be read, and of entries that cannot
    // be stat'ed, each with the error it gives.
    std::map<std::string, int> unreadableDirectories;
    std::map<std::string, int> unstatableEntries;
    std::map<std::string, std::uint64_t> sizes;

  private:
    ListingLease Open(const std::string& path, const ListingLease* parent,
                      std::string_view name) override {
        ListingLease lease = system_->Read(path, parent, name);
        Listing& out = EntriesOf(lease);
        if (auto it = unreadableDirectories.find(path); it != unreadableDirectories.end()) {
            out.Clear();
            out.readError = it->second;
            return lease;
        }
        for (std::size_t i = 0; i < out.Size(); ++i) {
            const SearchEntry e = out.At(i);
            const std::string entry = path + "/" + std::string(e.name);
            if (auto it = unstatableEntries.find(entry); it != unstatableEntries.end()) {
                out.Set(i, e.attributes, 0, it->second);
            }
            if (auto it = sizes.find(entry); it != sizes.end())
                out.Set(i, e.attributes, it->second);
        }
        return lease;
    }
    // The system source lends the directories and takes them back itself.
    bool TakeBack(ListedDirectory&) noexcept override { return true; }

    std::unique_ptr<ListingSource> system_ = MakeSystemListingSource();
};

}  // namespace tolvane::testing
