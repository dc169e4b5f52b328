// Shot aiming: the velocity of a return or a serve, read from the ballistics
// table for the striking height and the distance to the target point.
#pragma once
#include <cstdint>

#include "sim/records.hpp"

struct BallisticsTable;

// What aim_shot decides before it sets the velocity.
struct ShotPlan {
    uint8_t lob;                  // the value the match's lob_shot takes
    int32_t i, j, k;              // table cell and entry (all within the table)
    int32_t slope, norm, speed;
    int64_t a, dx, distance;      // along, across, and the straight distance D
};
ShotPlan plan_shot(const Ball& ball, const Player& striker, int32_t depth, int32_t target_x,
                   const BallisticsTable& table);
// Sets the ball's velocity for a shot of striker toward target_x across the
// court (always toward the negative-y end); the plan says what it chose.
ShotPlan aim_shot(Ball& ball, Player striker, int32_t depth, int32_t target_x, const BallisticsTable& table);
