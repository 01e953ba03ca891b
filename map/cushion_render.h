// Paints a laid-out map into 32-bit pixels (0xffRRGGBB), each tile shaded as
// a cushion lit from the top left: the shading alone shows the nesting, no
// borders needed. Plain memory, so the command line and the window paint the
// same picture, and a test can read it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "map/file_types.h"
#include "map/tile_colours.h"
#include "map/treemap_layout.h"

namespace tolvane::map {

struct PixelBuffer {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::size_t stride = 0;  // in pixels
};

// Lays out `root` over the whole buffer and paints every tile. Pixels no
// tile covers (an empty tree) are left as they are.
void PaintMap(const MapTree& tree, const TileColours& colours, DirIndex root,
              const LayoutOptions& options, PixelBuffer out);
// Coloured by file type.
inline void PaintMap(const MapTree& tree, const FileTypes& types, DirIndex root,
                     const LayoutOptions& options, PixelBuffer out) {
    PaintMap(tree, TypeColours(tree.Store(), types), root, options, out);
}

}  // namespace tolvane::map
