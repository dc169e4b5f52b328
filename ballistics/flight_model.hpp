// One iteration of the trajectory model, shared by the single-distance model
// run and the table builder that flies each launch once for every distance.
// Both must step in exactly the same way, so the step lives here only once.
//
// Magnitudes, for the launches the table uses (speeds 1600..10880, slopes
// -72..508): a falling component tends toward about -20070, so v * v stays
// below 4.1e8; one iteration moves at most about 165 across and 410 down, so
// the interpolation products stay below 2^25. Nothing here leaves the signed
// 32-bit range for those launches.
#pragma once
#include <cstdint>

#include "ballistics/forces.hpp"

// The model flies the match's own gravity and drag at a fixed step of 20 ms.
constexpr int32_t MODEL_STEP = 1320;
constexpr int32_t MODEL_GRAVITY = -((-GRAVITY * MODEL_STEP) >> 16);   // per iteration
static_assert(MODEL_GRAVITY == 126);
constexpr int32_t MODEL_DRAG_FACTOR = DRAG_FACTOR;

// The drag of one component, with its sign; below 1024 in magnitude it is 0
// (so v = 0 needs no case of its own).
constexpr int32_t model_drag(int32_t v) {
    const int32_t k = (((v * v) >> 16) * MODEL_DRAG_FACTOR) >> 16;
    return v < 0 ? -k : k;
}

struct ModelState {
    int32_t t, h;       // horizontal position and height
    int32_t vz, vh;     // vertical and horizontal velocity
};

constexpr ModelState model_launch(int32_t speed, int32_t slope, int32_t norm) {
    return {0, 0, (speed * slope) / norm, (speed * 256) / norm};
}

// Whether the path moves forward at all; a launch that does not would never
// reach any distance. Drag never takes vh below 1024, so the first advance
// decides it.
constexpr bool model_advances(const ModelState& s) {
    return ((MODEL_STEP * s.vh) >> 16) >= 1;
}

// Gravity, then drag on each component, then the move with the new
// velocities. The two components never meet: the vertical one steps vz and h
// alone, the horizontal one vh and t alone, so the table builder may fly
// either half of a launch on its own.
constexpr void model_step_up(int32_t& vz, int32_t& h) {
    const int32_t v = vz - MODEL_GRAVITY;
    vz = v - ((MODEL_STEP * model_drag(v)) >> 12);
    h += (MODEL_STEP * vz) >> 16;
}
constexpr void model_step_across(int32_t& vh, int32_t& t) {
    vh -= (MODEL_STEP * model_drag(vh)) >> 12;
    t += (MODEL_STEP * vh) >> 16;
}
constexpr void model_step(ModelState& s) {
    model_step_up(s.vz, s.h);
    model_step_across(s.vh, s.t);
}

// Height where the segment from (t0, h0) to (t1, h1), t0 < mark <= t1,
// reaches mark: a 16.16 fraction of the rise, truncated the same way always.
constexpr int32_t model_interpolate(int32_t mark, int32_t t0, int32_t h0,
                                    int32_t t1, int32_t h1) {
    int32_t f = ((mark - t0) << 16) / (t1 - t0);
    return h0 + ((f * (h1 - h0)) >> 16);
}
