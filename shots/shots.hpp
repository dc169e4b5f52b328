// Shot planning: the trajectory model, the ballistics table with its cache
// file, aiming a strike from the table, and the computer opponent.
#pragma once
#include <cstdint>
#include "shell/match_state.hpp"

struct ShotResult {
    int32_t end_height;
    int16_t mid_height;
};

int32_t slope_norm(int32_t slope);
ShotResult simulate_shot(int32_t speed, int32_t slope, int32_t distance);

struct LutEntry {
    int32_t speed;                // -1: no speed reaches the cell along this slope
    int16_t mid_height;
};

constexpr int LUT_HEIGHTS = 64, LUT_DISTANCES = 32, LUT_SLOPES = 146;

// The ballistics table: lut[height][distance][slope], min_angle[height][distance].
extern LutEntry*** lut;
extern int16_t** min_angle;
extern const int32_t table_params[21];

// Loads "ballistics_lut.dat" or builds the table and rewrites the file.
// False when the table could not be allocated (the message is already out).
bool prepare_ballistics_table();

void aim_shot(Ball& ball, Player striker, int32_t depth);

void cpu_decide(MatchState& state, int player, int32_t step, uint32_t now);
