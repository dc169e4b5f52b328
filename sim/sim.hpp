// Match simulation: set-up of the records, ball flight, the inchworm bodies,
// ball-body contact, and the rally with its tennis scoring.
#pragma once
#include <cstdint>
#include "shell/match_state.hpp"
#include "sim/fixed.hpp"
#include "sim/records.hpp"

void setup_match(MatchState& state);

void fly_ball(Ball& ball, int32_t step);
void bounce_off_end_walls(Ball& ball);

void move_body(Player& p, int32_t step, uint32_t now);
void crawl_step(Player& p, int32_t step);
void take_off_step(Player& p, int32_t step, uint32_t now);
void air_step(Player& p, int32_t step);
void landing_step(Player& p, int32_t step);

void resolve_contact(Player p, Ball& ball);

// Serves a new ball when a point has been pending for more than 2500 ms.
void serve_when_due(MatchState& state, uint32_t now);
// Decides a point once the ball is past an end line, counts it, prints the score.
void decide_point(MatchState& state, uint32_t now);
