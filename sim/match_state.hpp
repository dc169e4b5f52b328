// The whole match as one value: everything the rules read or write from one
// frame to the next. Copying it copies the match, == compares two matches,
// and since it holds no padding its bytes are its value (what a snapshot, a
// recording's hash or a network check needs).
#pragma once
#include <cstdint>
#include <type_traits>

#include "sim/random.hpp"
#include "sim/records.hpp"

struct MatchState {
    Player players[2];            // [0] is player 1 (side 1), [1] is player 2
    Ball ball;
    MatchRandom random;           // every draw of the computer and the serve
    uint32_t point_time;          // 0: a rally is on
    int32_t point_award;          // 0 none, 1 player 1, 2 player 2
    int32_t target_x;             // where the last shot was aimed across the court
    int8_t points[2], games[2], sets[2];
    uint8_t last_hitter;          // 0 after a serve, else the side that struck last
    uint8_t prev_last_hitter;     // last_hitter as the previous frame's contact found it
    uint8_t lob_shot;             // the last shot was a lob
    uint8_t unused[3];            // always 0: keeps the record free of padding
    friend bool operator==(const MatchState&, const MatchState&) = default;
};

static_assert(std::has_unique_object_representations_v<MatchState>,
              "a match's bytes must be its value: no padding");
// The same bytes on every machine the game runs on (all little-endian, with
// these fixed-width fields), so a hash of them is a check between machines.
static_assert(sizeof(MatchState) == 364, "a changed match layout changes every recorded hash");

// FNV-1a, 64 bits, of the match's bytes.
uint64_t match_hash(const MatchState& match);
