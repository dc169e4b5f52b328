// One frame of the rules: what a frame reads besides the match (its time and
// what the button poll made of the pad), and what happened in it. play_frame
// is the only way the shell moves a match on; sound, recordings and network
// play listen to its events and never feed back into the match.
#pragma once
#include <cstdint>

#include "sim/match_state.hpp"

struct BallisticsTable;

// A player's controls as the pad sets them; `jump` is both the jump request
// and the held jump button.
struct PlayerControls {
    uint8_t crawl_plus, crawl_minus, jump;
    friend bool operator==(const PlayerControls&, const PlayerControls&) = default;
};

struct FrameInput {
    uint32_t now;                 // the frame's one clock reading, in ms
    int32_t step;                 // FRAME_STEP..MAX_STEP
    uint8_t controls_changed;     // 1: the poll saw a new word; controls replace the players'
    PlayerControls controls[2];
    uint8_t cpu_toggle[2];        // hand this player to the computer, or take it back
    friend bool operator==(const FrameInput&, const FrameInput&) = default;
};

struct StrikeEvent {
    uint8_t player;               // 0 is player 1
    uint8_t lob;
    int32_t speed;                // launch speed taken from the ballistics table
};

struct FrameEvents {
    uint8_t served;               // a new ball was served this frame ...
    uint8_t server;               // ... by this player (0 is player 1)
    uint8_t strikes;              // how many of strike[] happened (0..2, player 1 first)
    StrikeEvent strike[2];
    uint8_t ground_bounce;
    uint8_t wall_bounce;
    uint8_t point_to;             // 0 none, else the side that won a point ...
    uint8_t game_to, set_to;      // ... and with it a game, or a game and a set
    uint8_t cpu_toggled[2];       // this player changed hands (see its cpu_controlled)
};

// The frame's rules in their fixed order: the poll's controls, the serve,
// the ball's flight, the hand-overs, the computer players, both bodies, both
// contacts, the end walls and the point. Every shot is aimed from the table.
FrameEvents play_frame(MatchState& match, const FrameInput& input, const BallisticsTable& table);

// The score as the game prints it after every point, with its line break
// ("15 - 0\t1 - 0\t0 - 0\n"); out must hold SCORE_LINE_BYTES.
constexpr int SCORE_LINE_BYTES = 40;
void format_score_line(const MatchState& match, char* out);
