// Nothing holds the bodies or the ball inside the court across its width, so
// in a very long rally they could in principle wander until a coordinate
// leaves the 32-bit range. Positions are therefore kept within WORLD_REACH
// of the middle: far beyond anything play reaches (about 8 million pixels),
// yet small enough that the sum or difference of two positions still fits.
#pragma once
#include <cstdint>

constexpr int32_t WORLD_REACH = int32_t(1) << 29;

constexpr int32_t clamp_to_reach(int64_t v) {
    if (v > WORLD_REACH) return WORLD_REACH;
    if (v < -WORLD_REACH) return -WORLD_REACH;
    return static_cast<int32_t>(v);
}
