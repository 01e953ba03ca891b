// What a directory's listing tells about it beyond its entries, as the
// tree's marks: read or not, a mount point left alone, links not followed.
#pragma once

#include <cstdint>

#include "model/directory_tree.h"
#include "scan/listing.h"

namespace tolvane {

std::uint8_t ListingMarks(const Listing& listing);

}  // namespace tolvane
