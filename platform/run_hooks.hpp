// What a backend may want to see of the run: the state at the end of start-up
// and after every presented frame. A true result from startup_finished ends the
// run before the first frame; from frame_finished it ends the loop as if quit
// had been requested in that frame.
#pragma once
#include "shell/match_state.hpp"

bool startup_finished(const MatchState& state);
bool frame_finished(const MatchState& state);
