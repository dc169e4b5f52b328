// Not written yet.
#include "sim/sim.hpp"
void move_body(Player&, int32_t, uint32_t) {}
void crawl_step(Player&, int32_t) {}
void take_off_step(Player&, int32_t, uint32_t) {}
void air_step(Player&, int32_t) {}
void landing_step(Player&, int32_t) {}
