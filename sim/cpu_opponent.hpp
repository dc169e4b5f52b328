// The computer opponent: the controls of a player the computer drives, for
// one frame.
#pragma once
#include <cstdint>

#include "sim/match_state.hpp"

void cpu_decide(MatchState& state, int player, int32_t step, uint32_t now);
