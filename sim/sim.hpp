// Match simulation: set-up of the records, ball flight, the inchworm bodies,
// ball-body contact, the hand-overs, and the rally with its tennis scoring.
// Each step of play_frame is here on its own, for tests.
#pragma once
#include <cstdint>

#include "sim/fixed.hpp"
#include "sim/frame.hpp"
#include "sim/match_state.hpp"
#include "sim/physics.hpp"
#include "sim/records.hpp"
#include "sim/step.hpp"

struct BallisticsTable;

// A new match from its seed: both bodies at their ends, the score 0, the
// computer on player 1, and the opening ball on its way from player 2's end
// line (aimed from the ballistics table).
void setup_match(MatchState& match, uint32_t seed, const BallisticsTable& table);

// True when the ball bounced on the ground.
bool fly_ball(Ball& ball, int32_t step);
// True when the ball met an end wall.
bool bounce_off_end_walls(Ball& ball);

void move_body(Player& p, int32_t step, uint32_t now);
void crawl_step(Player& p, int32_t step);
void take_off_step(Player& p, int32_t step, uint32_t now);
void air_step(Player& p, int32_t step);
void landing_step(Player& p, int32_t step);

// Contact of the ball with one body (a copy: contact never changes a body).
// True when it was a strike, which is then described in *strike.
bool resolve_contact(MatchState& match, Player p, StrikeEvent* strike, const BallisticsTable& table);

// The pad's controls of a frame whose button word changed.
void apply_controls(MatchState& match, const PlayerControls controls[2]);
// Hand-overs to and from the computer, and the shared jump buttons of one
// human against the computer.
void apply_toggles(MatchState& match, const uint8_t toggle[2], uint8_t toggled[2]);

// Serves a new ball when a point has been pending for more than 2500 ms;
// the server (0 is player 1) when it did, otherwise -1.
int serve_when_due(MatchState& match, uint32_t now, const BallisticsTable& table);

struct PointOutcome {
    uint8_t point_to, game_to, set_to;   // 0, or the winning side
};
// Decides a point once the ball is past an end line and counts it.
PointOutcome decide_point(MatchState& match, uint32_t now);
