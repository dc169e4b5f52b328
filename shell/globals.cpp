// The values that rooms share without being handed the whole match.
#include "shell/match_state.hpp"

uint8_t button_state[19];
int32_t target_x;
uint8_t last_hitter;
uint8_t prev_last_hitter;
uint8_t lob_shot;
