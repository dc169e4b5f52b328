// Not written yet.
#include "shots/shots.hpp"
void aim_shot(Ball&, Player, int32_t) {}
