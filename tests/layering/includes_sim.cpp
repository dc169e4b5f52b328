// Builds only where the room it is compiled for may include sim/.
#include "sim/match_state.hpp"
