// The trajectory model: the match's ball flight replayed in the vertical
// plane of a shot at a fixed 20 ms step, with no ground and no walls.
#include <climits>
#include <cmath>
#include "ballistics/flight_model.hpp"
#include "ballistics/trajectory.hpp"

int32_t slope_norm(int32_t slope) {
    // Single precision throughout: aiming turns table speeds back into
    // velocities with this same divisor, so both must round alike.
    float s = static_cast<float>(slope) * 0.00390625f;
    float p = powf(2.0f, s);
    float n = sqrtf(p + 1.0f) * 256.0f;
    return static_cast<int32_t>(n);
}

ShotResult simulate_shot(int32_t speed, int32_t slope, int32_t distance,
                         int32_t* iterations) {
    int32_t count = 0;
    if (iterations) *iterations = 0;
    // At or before the launch point both marks are the launch point itself.
    if (distance <= 0) return {0, 0};

    ModelState s = model_launch(speed, slope, slope_norm(slope));
    // A launch that never moves forward never arrives: it is taken as ending
    // infinitely low, below every target.
    if (!model_advances(s)) return {INT32_MIN, 0};

    const int32_t half = distance >> 1;
    int16_t mid = 0;                 // half == 0 is the launch point
    int32_t t_prev = 0, h_prev = 0;
    while (s.t < distance) {
        t_prev = s.t;
        h_prev = s.h;
        model_step(s);
        ++count;
        if (t_prev < half && half <= s.t)
            mid = static_cast<int16_t>(model_interpolate(half, t_prev, h_prev, s.t, s.h));
    }
    if (iterations) *iterations = count;
    return {model_interpolate(distance, t_prev, h_prev, s.t, s.h), mid};
}

ShotResult simulate_shot(int32_t speed, int32_t slope, int32_t distance) {
    return simulate_shot(speed, slope, distance, nullptr);
}
