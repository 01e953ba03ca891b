#include "map/file_types.h"

#include <algorithm>
#include <cstdio>

#include "text/file_type.h"

namespace tolvane::map {

namespace {

// Ten colours that stay apart from each other and from the small-files grey
// under cushion shading.
constexpr Rgb kPalette[kLegendRows] = {0x4e79a7, 0xf28e2b, 0xe15759, 0x76b7b2, 0x59a14f,
                                       0xedc948, 0xb07aa1, 0xff9da7, 0x9c755f, 0xa0cbe8};
// The other types: muted, so the eye goes to the ones the legend names.
constexpr Rgb kMuted[] = {0xc8b89c, 0xa8b8a0, 0xb8a8c0, 0xc0a898, 0xa0b0c0};

}  // namespace

FileTypes::FileTypes(const FileStore& store, Measure measure) : store_(store) {
    std::vector<TypeTotal> totals(store.TypeCount());
    for (std::size_t k = 0; k < totals.size(); ++k) totals[k].type = static_cast<TypeKey>(k);
    const FileIndex n = store.FileCount();
    for (FileIndex i = 0; i < n; ++i) {
        // As the tree counts: another name of a file counted before adds nothing.
        if (store.CountedBefore(i)) continue;
        TypeTotal& t = totals[store.FileType(i)];
        t.bytes += store.FileShown(i, measure);
        ++t.files;
    }
    for (const TypeTotal& t : totals) {
        if (t.files > 0) ranked_.push_back(t);
    }
    std::stable_sort(ranked_.begin(), ranked_.end(), [](const TypeTotal& a, const TypeTotal& b) {
        return a.bytes != b.bytes ? a.bytes > b.bytes : a.files > b.files;
    });
    colours_.resize(totals.size());
    for (std::size_t k = 0; k < colours_.size(); ++k) colours_[k] = kMuted[k % std::size(kMuted)];
    for (std::size_t r = 0; r < ranked_.size() && r < kLegendRows; ++r) {
        colours_[ranked_[r].type] = kPalette[r];
    }
}

std::string FileTypes::Label(TypeKey type) const { return TypeLabel(store_.TypeName(type)); }

}  // namespace tolvane::map
