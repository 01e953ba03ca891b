/*
 * Places areas by the squarified method in a single loop: each turn grows a row greedily along the
 * shorter side of what is left, sizes it from unscaled totals, and cuts its thickness off the
 * remaining rectangle.
 */
#include "map/squarify.h"

#include <algorithm>
#include <limits>

namespace tolvane::map {

namespace {

// The worst aspect ratio of a row of total `sum`, smallest `least` and
// largest `most`, laid along a side of length `side`.
double Worst(double sum, double least, double most, double side) {
    // A row of area sum along side w is sum/w thick; the largest piece's long-over-short is
    // w²·most/sum², the smallest's sum²/(w²·least). Example: sum 100, side 10, pieces 60 and 40
    // give 6×10 and 4×10 rectangles, worst 2.5.
    const double s2 = sum * sum, w2 = side * side;
    return std::max(w2 * most / s2, s2 / (w2 * least));
}

}  // namespace

double AspectRatio(const Rect& r) {
    const double w = r.Width(), h = r.Height();
    if (w <= 0 || h <= 0) return std::numeric_limits<double>::infinity();
    return w > h ? w / h : h / w;
}

void Squarify(const double* areas, std::size_t count, Rect bounds, Rect* out) {
    if (count == 0) return;
    double total = 0;
    for (std::size_t i = 0; i < count; ++i) total += areas[i];
    const double boundsArea = bounds.Width() * bounds.Height();
    // With nothing to share or no room, every rectangle collapses to a point at the corner, so out
    // is still filled.
    if (total <= 0 || boundsArea <= 0) {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = Rect{bounds.x0, bounds.y0, bounds.x0, bounds.y0};
        return;
    }
    const double scale = boundsArea / total;
    Rect left = bounds;
    double remaining = total;  // unscaled, so the last row takes all that is left
    std::size_t i = 0;
    while (i < count) {
        const double w = left.Width(), h = left.Height();
        const double side = std::min(w, h);
        double sum = areas[i] * scale;
        double most = sum, least = sum;
        double worst = Worst(sum, least, most, side);
        std::size_t j = i + 1;
        for (; j < count; ++j) {
            const double a = areas[j] * scale;
            const double next = Worst(sum + a, std::min(least, a), std::max(most, a), side);
            // Equal ratios keep growing the row; the first area that makes it worse starts the
            // next row.
            if (next > worst) break;
            sum += a;
            least = std::min(least, a);
            most = std::max(most, a);
            worst = next;
        }
        double rowRaw = 0;
        for (std::size_t k = i; k < j; ++k) rowRaw += areas[k];
        const bool lastRow = j == count;
        const bool vertical = w >= h;  // the row is a column along the left edge
        const double length = vertical ? h : w;
        const double across = vertical ? w : h;
        // Thickness is the row's share of what remains: 100×50 left, 400 of 1000 remaining gives a
        // column 40 wide; the last row takes all of it so rounding leaves no sliver.
        const double thickness = lastRow ? across : rowRaw / remaining * across;
        double at = vertical ? left.y0 : left.x0;
        const double end = vertical ? left.y1 : left.x1;
        for (std::size_t k = i; k < j; ++k) {
            const double step = k + 1 == j ? end - at : length * (areas[k] / rowRaw);
            const double next = k + 1 == j ? end : std::min(end, at + step);
            if (vertical) {
                out[k] = Rect{left.x0, at, std::min(left.x1, left.x0 + thickness), next};
            } else {
                out[k] = Rect{at, left.y0, next, std::min(left.y1, left.y0 + thickness)};
            }
            at = next;
        }
        if (vertical) {
            left.x0 = std::min(left.x1, left.x0 + thickness);
        } else {
            left.y0 = std::min(left.y1, left.y0 + thickness);
        }
        remaining -= rowRaw;
        i = j;
    }
}

}  // namespace tolvane::map
