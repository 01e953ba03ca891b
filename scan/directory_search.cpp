#include "scan/directory_search.h"

namespace tolvane {

ListingLease& ListingLease::operator=(ListingLease&& other) noexcept {
    if (this != &other) {
        Close();
        source_ = other.source_;
        directory_ = other.directory_;
        other.source_ = nullptr;
        other.directory_ = nullptr;
    }
    return *this;
}

const Listing& ListingLease::NoEntries() {
    static const Listing kNothing;
    return kNothing;
}

bool ListingLease::Close() noexcept {
    if (directory_ == nullptr) return true;
    ListedDirectory* directory = directory_;
    directory_ = nullptr;
    return source_->TakeBack(*directory);
}

namespace {
// Enough for the levels a walk keeps open at once in any usual tree.
constexpr std::size_t kSpareDirectories = 64;
}  // namespace

struct PlainListingSource::Directory final : ListedDirectory {
    bool closeFailed = false;
};

PlainListingSource::PlainListingSource() { spare_.reserve(kSpareDirectories); }

PlainListingSource::~PlainListingSource() {
    for (Directory* d : spare_) delete d;
}

ListingLease PlainListingSource::Open(const std::string& path, const ListingLease* parent,
                                      std::string_view name) {
    Directory* d;
    if (spare_.empty()) {
        d = new Directory;
    } else {
        d = spare_.back();
        spare_.pop_back();
        d->listing.Clear();
        d->closeFailed = false;
    }
    ListingLease lease = Lend(*d);
    d->closeFailed = !Fill(path, parent != nullptr, name, d->listing);
    return lease;
}

bool PlainListingSource::TakeBack(ListedDirectory& directory) noexcept {
    auto& d = static_cast<Directory&>(directory);
    const bool ok = !d.closeFailed;
    if (spare_.size() < kSpareDirectories) {
        spare_.push_back(&d);  // within the room reserved: cannot throw
    } else {
        delete &d;
    }
    return ok;
}

}  // namespace tolvane
