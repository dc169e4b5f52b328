// What a strike on a front face decides before shot aiming takes over: the
// aim across the court from where the face was met, and the least launch
// slope from how low it was met.
#pragma once
#include <cstdint>
#include "sim/records.hpp"

struct StrikeAim {
    int32_t target_x;             // -893..892
    int32_t depth;                // 0 at the face's top edge .. 145 at its bottom edge
};

// hit_x and hit_z must lie on the face: x_min..x_max and z_min..z_max.
StrikeAim strike_aim(const Player& p, int32_t hit_x, int32_t hit_z);
