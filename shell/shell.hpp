// The game shell: start-up, the paced frame loop, button input, shutdown.
#pragma once
#include <cstdint>
#include "shell/match_state.hpp"

// The whole program: start-up, the loop until quit, the hand-back.
int game_main();

// Start-up steps up to the first ball; false (with a message) when the game
// cannot run.
bool start_up(MatchState& state);
void run_frame_loop(MatchState& state);

void poll_buttons(MatchState& state);
void help_screen(MatchState& state);
void apply_toggles(MatchState& state);
