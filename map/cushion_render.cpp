/*
 * Shades each tile Layout reports into a caller's pixel buffer by the normal of its cushion.
 * PaintMap lays the root out over the whole buffer, one layout unit per pixel, and Layout calls
 * the Painter's Leaf once per file or small-files tile; Leaf reuses one column buffer across
 * tiles.
 */
#include "map/cushion_render.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tolvane::map {

namespace {

// Light from the top left, mostly from the front; ambient and diffuse parts.
constexpr double kLightX = -0.09759, kLightY = -0.19518, kLightZ = 0.9759;
constexpr double kAmbient = 0.18, kDiffuse = 0.82;

// Rounds to the nearest pixel edge and clamps into 0..limit, so a tile reaching past the buffer
// stops at its edge; 640.4 with limit 640 gives 640, and -3.2 gives 0.
int Edge(double v, int limit) { return std::clamp(static_cast<int>(std::lround(v)), 0, limit); }

class Painter final : public LayoutVisitor {
  public:
    Painter(const TileColours& colours, PixelBuffer out) : colours_(colours), out_(out) {}

    void Leaf(const Item& item, const Rect& r, const Surface& s, unsigned) override {
        // Shared edges round the same way, so neighbours meet without a gap.
        const int x0 = Edge(r.x0, out_.width), x1 = Edge(r.x1, out_.width);
        const int y0 = Edge(r.y0, out_.height), y1 = Edge(r.y1, out_.height);
        // A tile under about half a pixel across rounds to an empty span and is skipped, e.g. x
        // from 10.2 to 10.4 rounds to 10 and 10.
        if (x0 >= x1 || y0 >= y1) return;
        const Rgb rgb = colours_.Colour(item);
        const double red = (rgb >> 16) & 0xff, green = (rgb >> 8) & 0xff, blue = rgb & 0xff;
        column_.resize(static_cast<std::size_t>(x1 - x0));
        for (int x = x0; x < x1; ++x) {
            // The normal is (-dz/dx, -dz/dy, 1), and dz/dx = s0 + 2·s1·x depends only on x, so it
            // is taken once per column, at the pixel's centre, and reused for every row.
            column_[static_cast<std::size_t>(x - x0)] = -(2 * s.s[1] * (x + 0.5) + s.s[0]);
        }
        for (int y = y0; y < y1; ++y) {
            const double ny = -(2 * s.s[3] * (y + 0.5) + s.s[2]);
            const double nyLight = ny * kLightY + kLightZ, ny2 = ny * ny + 1;
            std::uint32_t* row = out_.pixels + static_cast<std::size_t>(y) * out_.stride;
            for (int x = x0; x < x1; ++x) {
                const double nx = column_[static_cast<std::size_t>(x - x0)];
                const double cosine = (nx * kLightX + nyLight) / std::sqrt(nx * nx + ny2);
                // A flat tile, normal (0, 0, 1), gets 0.18 + 0.82·0.9759 ≈ 0.98 of its colour; a
                // face turned away from the light keeps only the ambient 0.18.
                const double light = kAmbient + kDiffuse * std::max(0.0, cosine);
                const auto r8 = static_cast<std::uint32_t>(std::min(255.0, red * light));
                const auto g8 = static_cast<std::uint32_t>(std::min(255.0, green * light));
                const auto b8 = static_cast<std::uint32_t>(std::min(255.0, blue * light));
                row[x] = 0xff000000u | (r8 << 16) | (g8 << 8) | b8;
            }
        }
    }

  private:
    const TileColours& colours_;
    PixelBuffer out_;
    std::vector<double> column_;
};

}  // namespace

void PaintMap(const MapTree& tree, const TileColours& colours, DirIndex root,
              const LayoutOptions& options, PixelBuffer out) {
    if (out.width <= 0 || out.height <= 0 || root >= tree.DirectoryCount()) return;
    Painter painter(colours, out);
    Layout(tree, root, Rect{0, 0, static_cast<double>(out.width), static_cast<double>(out.height)},
           options, painter);
}

}  // namespace tolvane::map
