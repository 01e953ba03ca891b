#include "scan/listing.h"

#include <algorithm>

namespace tolvane {

std::string_view TrimAtNul(std::string_view field) {
    std::size_t nul = field.find('\0');
    return nul == std::string_view::npos ? field : field.substr(0, nul);
}

void Listing::Add(std::string_view name, std::uint32_t attrs, std::uint64_t size) {
    name = TrimAtNul(name);
    if (name == "." || name == "..") return;
    Entry e{static_cast<std::uint32_t>(names_.size()),
            static_cast<std::uint32_t>(name.size()),
            attrs,
            0,
            size,
            size,
            0,
            0,
            0};
    names_.append(name);
    entries_.push_back(e);
    if (At(entries_.size() - 1).IsDirectory()) ++subdirectories_;
}

void Listing::Finish() {
    std::size_t kept = 0;
    subdirectories_ = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].attributes & attributes::kVanished) continue;
        if (entries_[i].attributes & attributes::kExcluded) {
            excluded_.push_back(entries_[i]);
            continue;
        }
        entries_[kept++] = entries_[i];
        if (At(kept - 1).IsDirectory()) ++subdirectories_;
    }
    entries_.resize(kept);
}

void Listing::SortByName() {
    const std::string_view all(names_);
    std::sort(entries_.begin(), entries_.end(), [all](const Entry& a, const Entry& b) {
        return all.substr(a.nameOffset, a.nameLength) < all.substr(b.nameOffset, b.nameLength);
    });
}

}  // namespace tolvane
