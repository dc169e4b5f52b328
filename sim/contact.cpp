// Not written yet.
#include "sim/sim.hpp"
void resolve_contact(Player, Ball&) {}
