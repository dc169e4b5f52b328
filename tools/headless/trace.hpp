// One JSON line per frame with the whole match state and a hash of the back buffer.
#pragma once
#include <cstdio>

#include "platform/headless.hpp"
#include "shell/match_state.hpp"

uint32_t fnv1a(const uint8_t* bytes, size_t n, uint32_t hash = 0x811c9dc5u);
uint32_t screen_hash(const uint16_t* screen16);
void write_trace_line(FILE* out, const HeadlessFrameInfo& info, const MatchState& state);
