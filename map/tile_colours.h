// What colour a tile is painted in: by the type of its file (the map's usual
// colouring), or by how much its directory grew or shrank since an earlier
// data file. The painter asks once per tile.
#pragma once

#include <vector>

#include "map/file_types.h"
#include "map/treemap_layout.h"

namespace tolvane::map {

class TileColours {
  public:
    virtual ~TileColours() = default;
    virtual Rgb Colour(const Item& item) const = 0;
};

class TypeColours final : public TileColours {
  public:
    TypeColours(const FileStore& store, const FileTypes& types) : store_(store), types_(types) {}
    Rgb Colour(const Item& item) const override {
        return item.kind == TileKind::kFile ? types_.Colour(store_.FileType(item.file))
                                            : kSmallFilesColour;
    }

  private:
    const FileStore& store_;
    const FileTypes& types_;
};

// Every tile takes its directory's growth: from -1 (all of it gone) through
// 0 (unchanged, grey) to +1 (all of it new).
class GrowthColours final : public TileColours {
  public:
    static constexpr Rgb kUnchanged = 0xa8a8a8;
    static constexpr Rgb kGrown = 0xd42a2a;
    static constexpr Rgb kShrunk = 0x2a9a3c;

    // `growth` by directory index; directories past its end are unchanged.
    explicit GrowthColours(std::vector<float> growth) : growth_(std::move(growth)) {}
    Rgb Colour(const Item& item) const override {
        return ColourOf(item.dir < growth_.size() ? growth_[item.dir] : 0.0f);
    }
    // Any change shows at a fifth of the full colour at least, so a
    // directory that grew by a little is not mistaken for an unchanged one.
    static Rgb ColourOf(float growth);

  private:
    std::vector<float> growth_;
};

// The type colours with one type picked out: its files keep their colour,
// every other tile fades towards the background, so where the type lies
// shows at a glance.
class HighlightColours final : public TileColours {
  public:
    HighlightColours(const FileStore& store, const FileTypes& types, TypeKey type)
        : store_(store), types_(types), type_(type) {}
    Rgb Colour(const Item& item) const override {
        if (item.kind == TileKind::kFile && store_.FileType(item.file) == type_)
            return types_.Colour(type_);
        return kFaded;
    }
    static constexpr Rgb kFaded = 0x505050;

  private:
    const FileStore& store_;
    const FileTypes& types_;
    TypeKey type_;
};

}  // namespace tolvane::map
