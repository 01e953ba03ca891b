/*
 * Fades the unchanged grey toward the grown or shrunk colour, channel by channel, by how large the
 * growth is.
 */
#include "map/tile_colours.h"

#include <algorithm>
#include <cmath>

namespace tolvane::map {

Rgb GrowthColours::ColourOf(float growth) {
    if (growth == 0.0f || std::isnan(growth)) return kUnchanged;
    const Rgb target = growth > 0 ? kGrown : kShrunk;
    // Growth 0.5 gives t = 0.6; beyond ±1 it stays at the full colour.
    const float t = 0.2f + 0.8f * std::min(1.0f, std::fabs(growth));
    auto mix = [t](Rgb from, Rgb to, int shift) {
        const float a = static_cast<float>((from >> shift) & 0xff);
        const float b = static_cast<float>((to >> shift) & 0xff);
        return static_cast<Rgb>(std::lround(a + (b - a) * t)) << shift;
    };
    return mix(kUnchanged, target, 16) | mix(kUnchanged, target, 8) | mix(kUnchanged, target, 0);
}

}  // namespace tolvane::map
