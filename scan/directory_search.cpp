/*
 * Moves and closes leases, and implements a plain source that recycles its directory records. Open
 * takes a spare record or a new one, lends it as a lease, has Fill read the listing and then
 * applies exclusions. TakeBack reports whether a close failed and returns the record to a spare
 * list capped at 64, deleting it beyond that. A lease clears its pointer before calling TakeBack,
 * so each directory goes back once.
 */
#include "scan/directory_search.h"

#include <cstdio>

#include "base/open_for_reading.h"
#include "base/path_rules.h"
#include "scan/exclusions.h"

namespace tolvane {

ListingLease& ListingLease::operator=(ListingLease&& other) noexcept {
    if (this != &other) {
        // The directory this lease held is given back before it takes the other's.
        Close();
        source_ = other.source_;
        directory_ = other.directory_;
        other.source_ = nullptr;
        other.directory_ = nullptr;
    }
    return *this;
}

const Listing& ListingLease::NoEntries() {
    // One shared empty listing for every closed lease.
    static const Listing kNothing;
    return kNothing;
}

bool ListingLease::Close() noexcept {
    if (directory_ == nullptr) return true;
    ListedDirectory* directory = directory_;
    // Cleared first, so a second Close, or the destructor, returns true without giving the
    // directory back again.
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

// Reserved so that the push_back in TakeBack never reallocates and TakeBack stays noexcept.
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
    // Lent before Fill, so an exception from Fill or Exclude gives the record back through the
    // lease's destructor.
    ListingLease lease = Lend(*d);
    // A root's length is kept to strip it from the paths read below it.
    if (parent == nullptr) rootLength_ = path.size();
    d->closeFailed = !Fill(path, parent != nullptr, name, d->listing);
    if (Excluding() != nullptr) Exclude(path, d->listing);
    return lease;
}

// Sizes come with the names here, so what is left out was sized; it is still
// neither descended nor counted.
void PlainListingSource::Exclude(const std::string& path, Listing& out) const {
    // e.g. root "/data" (length 5) and path "/data/a/b" give "a/b"; the root itself gives an empty
    // path.
    std::string below = path.size() > rootLength_ ? path.substr(rootLength_ + 1) : std::string();
    for (char& c : below) {
        if (c == kSeparator) c = '/';
    }
    Excluding()->MarkExcluded(below, out, [&path](std::string_view name) {
        // A child is also left out when it holds a cache tag file whose start is the tag's
        // signature.
        std::FILE* tag = OpenForReading(JoinPath(JoinPath(path, name), kCacheTagName));
        if (tag == nullptr) return false;
        char start[kCacheTagSignature.size()];
        // A short read gives a shorter view, which IsCacheTag then judges.
        const std::size_t got = std::fread(start, 1, sizeof start, tag);
        std::fclose(tag);
        return IsCacheTag(std::string_view(start, got));
    });
    out.Finish();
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
