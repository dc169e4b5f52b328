// The trace: one JSON line per frame with the whole game state and a hash of
// the back buffer, the first line the state after start-up. A trace is how
// two runs (two machines, a live match and its recording) are compared.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "shell/frame_record.hpp"
#include "sim/match_state.hpp"

uint32_t fnv1a(const uint8_t* bytes, size_t n, uint32_t hash = 0x811c9dc5u);
uint32_t screen_hash(const uint16_t* screen16);
// A frame's line (frame 0: the state after start-up): its record, the match
// as it left it and the hash of the picture it drew. With events, the line
// ends with an "events" key after every other.
void write_trace_line(FILE* out, const FrameRecord& frame, const MatchState& match, uint32_t picture,
                      bool events);
