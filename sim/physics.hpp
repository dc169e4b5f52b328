// The forces and speeds of the game's world, shared by the ball's flight and
// the bodies (the forces are the ballistics model's too, which stands below
// the rules).
#pragma once
#include <cstdint>

#include "ballistics/forces.hpp"

constexpr int32_t CRAWL_SPEED = 3840;    // a crawling end moves (CRAWL_SPEED * step) >> 16
