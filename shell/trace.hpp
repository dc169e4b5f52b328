// The trace: one JSON line per frame with the whole game state and a hash of
// the back buffer, the first line the state after start-up. A trace is how
// two runs (two machines, a live match and its recording) are compared.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "shell/game.hpp"

uint32_t fnv1a(const uint8_t* bytes, size_t n, uint32_t hash = 0x811c9dc5u);
uint32_t screen_hash(const uint16_t* screen16);
// The game's line as it stands (after start-up, or after its last frame).
// With events, the line ends with an "events" key after every other.
void write_trace_line(FILE* out, const Game& game, bool events);
