// The match's own random numbers. The computer opponent and the serve draw
// from the sequence that the classic C library pair srandom()/random() gives
// for the match's seed (an additive lagged-Fibonacci generator over 31 words,
// filled by a multiplicative congruential one), written out here so that the
// same seed draws the same match on any C library, and so that the generator
// is part of the match: copying a match copies where its draws stand.
#pragma once
#include <cstdint>

struct MatchRandom {
    uint32_t table[31];
    uint8_t front, rear;          // the two taps into the table
    uint8_t unused[2];            // always 0: keeps the record free of padding
    friend bool operator==(const MatchRandom&, const MatchRandom&) = default;
};

// As srandom(seed): seed 0 is taken as 1.
void seed_random(MatchRandom& r, uint32_t seed);
// As random(): 0 to 2^31 - 1.
int32_t draw_random(MatchRandom& r);
