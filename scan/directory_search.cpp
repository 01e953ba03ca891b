#include "scan/directory_search.h"

namespace tolvane {

bool DirectorySearch::First(ListingSource& source, const std::string& path, DirectorySearch* parent,
                            std::string_view name) {
    Close();
    source_ = &source;
    position_ = 0;
    listing_.Clear();
    source.Read(path, parent ? &parent->listing_ : nullptr, name, listing_);
    return !listing_.Empty();
}

bool DirectorySearch::Next() {
    if (position_ + 1 >= listing_.Size()) {
        position_ = listing_.Size();
        return false;
    }
    ++position_;
    return true;
}

bool DirectorySearch::Close() {
    if (source_ == nullptr) return true;
    bool ok = source_->Release(listing_);
    source_ = nullptr;
    return ok;
}

}  // namespace tolvane
