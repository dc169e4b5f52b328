// Not written yet.
#include "sim/sim.hpp"
void fly_ball(Ball&, int32_t) {}
void bounce_off_end_walls(Ball&) {}
