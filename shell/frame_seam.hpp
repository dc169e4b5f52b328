// The one way a frame is played: from the button words it read and its clock
// reading, whoever plays it. A live frame, a recorded one played back, and a
// network match's guessed and confirmed frames all come through here, so a
// frame is the same whichever of them it is.
#pragma once
#include <cstdint>

#include "shell/frame_record.hpp"
#include "shell/pad_state.hpp"
#include "sim/match_state.hpp"

struct BallisticsTable;

// A match in play as the frames move it on: the rules' state and the pad's,
// and the table every shot is aimed from (made at start-up, kept for the run).
struct MatchPlay {
    MatchState match;
    const BallisticsTable* table;
    PadState pad;
    uint32_t last_tick;           // the clock reading of the frame before
    int64_t frame;                // frames played
};

// Whether a poll's word would open the help screen, the pad as it stands.
bool opens_help(const PadState& pad, uint32_t word);

// The frame that read `reads` (its poll's word, then, when that opened the
// help screen, the help screen's own) with its poll at poll_ms and its clock
// reading now: the pad takes the words, the frame's input is made from them
// and the rules play it.
FrameRecord play_read_frame(MatchPlay& play, const FrameReads& reads, uint32_t poll_ms, uint32_t now);
