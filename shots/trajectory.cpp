// Not written yet.
#include "shots/shots.hpp"
int32_t slope_norm(int32_t) { return 362; }
ShotResult simulate_shot(int32_t, int32_t, int32_t) { return {0, 0}; }
