/*
 * Copies the match into a byte array and folds it into one number, xoring before each multiply.
 */
#include "sim/match_state.hpp"

#include <cstring>

uint64_t match_hash(const MatchState& match) {
    uint8_t bytes[sizeof match];
    memcpy(bytes, &match, sizeof match);
    uint64_t hash = 0xcbf29ce484222325ull;
    for (uint8_t b : bytes) {
        hash ^= b;
        hash *= 0x100000001b3ull;
    }
    return hash;
}
