// The trajectory model: a launch of a given speed and slope flown in the
// vertical plane of a shot, and where it is at a distance and half-way there.
#pragma once
#include <cstdint>

struct ShotResult {
    int32_t end_height;
    int16_t mid_height;
};

// The divisor that turns a speed along a slope into its two components.
int32_t slope_norm(int32_t slope);
ShotResult simulate_shot(int32_t speed, int32_t slope, int32_t distance);
// The same, also telling how many iterations the path took (may be null).
ShotResult simulate_shot(int32_t speed, int32_t slope, int32_t distance,
                         int32_t* iterations);
