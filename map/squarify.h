// The squarified treemap method: areas, largest first, are laid in rows along
// the shorter side of what is left of a rectangle; a row takes one more area
// as long as that makes its worst aspect ratio no worse.
#pragma once

#include <cstddef>

namespace tolvane::map {

struct Rect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double Width() const { return x1 - x0; }
    double Height() const { return y1 - y0; }
    bool Contains(double x, double y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// Lays `count` areas (largest first, each > 0) out in `bounds`, one rectangle
// each into `out`. The areas are scaled to fill `bounds` exactly; the last
// area of each row and the last row take what is left, so rounding never
// leaves a gap or an overlap. A loop, not a recursion: a directory of 200,000
// files is 200,000 steps, not 200,000 frames.
void Squarify(const double* areas, std::size_t count, Rect bounds, Rect* out);

// The worst aspect ratio (long side over short side, at least 1) of `r`.
double AspectRatio(const Rect& r);

}  // namespace tolvane::map
