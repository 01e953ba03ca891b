// File types (extensions) ranked by the space they take, and the colour each
// is painted in: the largest types get the palette's distinct colours, the
// rest share a few muted ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/file_store.h"
#include "model/size_unit.h"

namespace tolvane::map {

using Rgb = std::uint32_t;  // 0xRRGGBB

inline constexpr Rgb kSmallFilesColour = 0x9a9a9a;
inline constexpr std::size_t kLegendRows = 10;

struct TypeTotal {
    TypeKey type = 0;
    std::uint64_t bytes = 0;
    std::uint64_t files = 0;
};

class FileTypes {
  public:
    // Totals in `measure`, as the tree counts them.
    explicit FileTypes(const FileStore& store, Measure measure = Measure::kLength);

    // Largest first.
    const std::vector<TypeTotal>& Ranked() const { return ranked_; }
    // The files counted, as the tree counts them (a file of several names
    // once when links are counted once).
    std::uint64_t Files() const {
        std::uint64_t files = 0;
        for (const TypeTotal& t : ranked_) files += t.files;
        return files;
    }
    Rgb Colour(TypeKey type) const { return type < colours_.size() ? colours_[type] : kOther; }
    // ".jpg", or "(no extension)".
    std::string Label(TypeKey type) const;

  private:
    static constexpr Rgb kOther = 0xc8b89c;
    const FileStore& store_;
    std::vector<TypeTotal> ranked_;
    std::vector<Rgb> colours_;
};

}  // namespace tolvane::map
