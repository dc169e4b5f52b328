// Time in the rules: a frame comes at least FRAME_MS after the one before,
// and its step is the elapsed milliseconds times STEP_PER_MS, capped so that
// a slow frame advances the match by MAX_STEP at most. A velocity v moves a
// coordinate by (v * step) >> 16 in one frame.
#pragma once
#include <cstdint>

constexpr uint32_t FRAME_MS = 15;
constexpr int32_t STEP_PER_MS = 66;
constexpr int32_t MAX_STEP = 3300;                        // 50 ms worth
constexpr int32_t FRAME_STEP = STEP_PER_MS * FRAME_MS;    // 990, a frame on time

// The step for elapsed milliseconds (a frame is only run once at least
// FRAME_MS have passed). Formed in 64 bits: a clock that stood still for
// hours cannot wrap back below the cap.
constexpr int32_t step_for(uint32_t elapsed_ms) {
    const uint64_t raw = static_cast<uint64_t>(elapsed_ms) * STEP_PER_MS;
    return raw < MAX_STEP ? static_cast<int32_t>(raw) : MAX_STEP;
}
