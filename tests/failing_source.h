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

    void Read(const std::string& path, Listing* parent, std::string_view name,
              Listing& out) override {
        system_->Read(path, parent, name, out);
        if (auto it = unreadableDirectories.find(path); it != unreadableDirectories.end()) {
            system_->Release(out);
            out.Clear();
            out.readError = it->second;
            return;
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
    }
    bool Release(Listing& listing) override { return system_->Release(listing); }

  private:
    std::unique_ptr<ListingSource> system_ = MakeSystemListingSource();
};

}  // namespace tolvane::testing
