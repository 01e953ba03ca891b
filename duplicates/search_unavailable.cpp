// The duplicate search where contents cannot be read yet (Windows): it
// finds nothing, and the command line says why before calling it.
#include "duplicates/duplicate_search.h"

namespace tolvane {

std::uint64_t DuplicateResult::Reclaimable() const {
    std::uint64_t total = 0;
    for (const DuplicateGroup& g : groups) total += g.Reclaimable();
    return total;
}

DuplicateResult FindDuplicates(const FileStore&, const DuplicateSettings&, DuplicateHost&) {
    return {};
}

}  // namespace tolvane
