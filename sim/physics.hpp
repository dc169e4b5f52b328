// The forces and speeds of the game's world, shared by the ball's flight, the
// bodies and the model that the ballistics table flies.
#pragma once
#include <cstdint>

constexpr int32_t GRAVITY = 6233;        // taken off vz as (-GRAVITY * step) >> 16
constexpr int32_t DRAG_FACTOR = 4171;    // drag of a component v is v^2 * DRAG_FACTOR, scaled
constexpr int32_t CRAWL_SPEED = 3840;    // a crawling end moves (CRAWL_SPEED * step) >> 16
