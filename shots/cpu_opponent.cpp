// Not written yet.
#include "shots/shots.hpp"
void cpu_decide(MatchState&, int, int32_t, uint32_t) {}
