#include "run/listing_marks.h"

namespace tolvane {

std::uint8_t ListingMarks(const Listing& listing) {
    std::uint8_t marks = 0;
    if (listing.readError != 0) marks |= node_marks::kUnreadable;
    if (listing.mountPoint) marks |= node_marks::kMountPoint;
    for (std::size_t i = 0; i < listing.Size(); ++i) {
        const std::uint32_t a = listing.At(i).attributes;
        if ((a & attributes::kReparsePoint) == 0) continue;
#ifdef _WIN32
        // Files can be reparse points too (cloud placeholders); only links
        // and junctions to directories were left unfollowed.
        if ((a & attributes::kDirectory) == 0) continue;
#endif
        marks |= node_marks::kHoldsLinks;
        break;
    }
    return marks;
}

}  // namespace tolvane
