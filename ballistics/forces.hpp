// The forces the ball flies by: the match's ball flight and the model that
// the ballistics table flies both take them from here.
#pragma once
#include <cstdint>

constexpr int32_t GRAVITY = 6233;        // taken off vz as (-GRAVITY * step) >> 16
constexpr int32_t DRAG_FACTOR = 4171;    // drag of a component v is v^2 * DRAG_FACTOR, scaled
