// Not written yet.
#include "sim/sim.hpp"
void serve_when_due(MatchState&, uint32_t) {}
void decide_point(MatchState&, uint32_t) {}
