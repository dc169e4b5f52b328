// Ball flight: gravity, per-component quadratic drag, the move and the ground
// bounce; later in the frame the bounce off the two end walls. The roundings
// of the shifts are part of the game's feel (drag bites a negative component
// sooner than a positive one), so they are kept exactly.
#include "sim/sim.hpp"
#include "sim/world_reach.hpp"

namespace {

constexpr int32_t GROUND_RESTITUTION = -194;  // /256
constexpr int32_t WALL_RESTITUTION = -51;     // /256

// One component slowed by its own square. In play a component stays well
// under 46341 (a falling ball settles near 20000), where every product fits
// in 32 bits; the products are formed in 64 bits all the same so that no
// velocity can overflow the square, and the loss is never allowed to carry
// the component past zero (that needs a magnitude above a million).
int32_t drag(int32_t v, int32_t step) {
    const int64_t s = v > 0 ? step : (v < 0 ? -int64_t(step) : 0);
    const int64_t q = (int64_t(v) * v) >> 16;
    const int64_t k = (q * DRAG_FACTOR) >> 16;
    const int64_t loss = (s * k) >> 12;
    const int64_t slowed = int64_t(v) - loss;
    if ((v > 0 && slowed < 0) || (v < 0 && slowed > 0)) return 0;
    return static_cast<int32_t>(slowed);
}

int32_t moved(int32_t pos, int32_t v, int32_t step) {
    return clamp_to_reach(int64_t(pos) + ((int64_t(v) * step) >> 16));
}

}  // namespace

bool fly_ball(Ball& ball, int32_t step) {
    ball.prev_x = ball.x;
    ball.prev_z = ball.z;
    ball.prev_y = ball.y;

    // Product before shift: exactly -314 per frame at the capped step.
    ball.vz += (-GRAVITY * step) >> 16;

    ball.vz = drag(ball.vz, step);
    ball.vx = drag(ball.vx, step);
    ball.vy = drag(ball.vy, step);

    ball.x = moved(ball.x, ball.vx, step);
    ball.y = moved(ball.y, ball.vy, step);
    ball.z = moved(ball.z, ball.vz, step);

    // Mirror the path at the ground; a ball exactly on it does not bounce.
    if (ball.z >= 0) return false;
    ball.z = -ball.z;
    ball.vz = (ball.vz * GROUND_RESTITUTION) >> 8;
    return true;
}

bool bounce_off_end_walls(Ball& ball) {
    // Set onto the wall rather than mirrored.
    if (ball.y < WALL_BEHIND_P1) {
        ball.y = WALL_BEHIND_P1;
    } else if (ball.y > WALL_BEHIND_P2) {
        ball.y = WALL_BEHIND_P2;
    } else {
        return false;
    }
    ball.vy = (ball.vy * WALL_RESTITUTION) >> 8;
    return true;
}
