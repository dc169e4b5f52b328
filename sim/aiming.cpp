#include "sim/aiming.hpp"

#include "ballistics/table.hpp"
#include "ballistics/trajectory.hpp"
#include "sim/fixed.hpp"

namespace {

constexpr int32_t HEIGHT_INDEX_BASE = 35;
constexpr int32_t LOB_HEIGHT_INDEX = 54;
constexpr int32_t LOB_LEAST_SLOPE_INDEX = 80;
constexpr int32_t LOW_BALL_LIMIT = 832;
constexpr int32_t MIDDLE_CLEARANCE = 640;

constexpr int32_t clamp_index(int64_t v, int32_t count) {
    return static_cast<int32_t>(v < 0 ? 0 : v >= count ? count - 1 : v);
}

// floor(sqrt(64 n)) exactly, for any n a ball's position can give: the
// shared routine where 64 n fits in 64 bits, and beyond that the root of n
// with its three fraction bits found one at a time.
constexpr int64_t root_x8(uint64_t n) {
    if (n < (uint64_t(1) << 58)) return isqrt_x8_wide(n);
    const uint64_t r = floor_sqrt64(n);
    const uint64_t room = 64 * (n - r * r);     // n - r^2 <= 2r < 2^33
    uint64_t e = 7;
    while (16 * r * e + e * e > room) --e;       // (8r + e)^2 <= 64 n
    return static_cast<int64_t>(8 * r + e);
}

// A table speed that can be launched. Every entry from a cell's min_angle on
// is one in a table that was built here; a doctored cache may hold anything.
constexpr bool launchable(int32_t speed) {
    return speed > 0 && speed <= LUT_GREATEST_SPEED;
}

}  // namespace

ShotPlan plan_shot(const Ball& ball, const Player& striker, int32_t depth, int32_t target_x,
                   const BallisticsTable& table) {
    ShotPlan plan{};
    const int32_t z = ball.z;
    int32_t least;
    int64_t i;
    if ((striker.body_state == TAKE_OFF || striker.body_state == IN_AIR) && striker.vz > 0 &&
        z <= LOW_BALL_LIMIT) {
        plan.lob = 1;
        i = LOB_HEIGHT_INDEX;
        least = depth > LOB_LEAST_SLOPE_INDEX ? depth : LOB_LEAST_SLOPE_INDEX;
    } else {
        plan.lob = 0;
        i = HEIGHT_INDEX_BASE - (z >> 6);
        least = z > LOW_BALL_LIMIT ? 0 : depth;
    }
    // A strike the table has no row or column for takes the nearest cell.
    plan.i = clamp_index(i, LUT_HEIGHTS);

    // 64-bit: nothing bounds how far across the court the ball may be from
    // target_x. Within the table every value fits in 32 bits and is the same.
    const int64_t y = ball.y;
    plan.a = (y < 0 ? -y : y) + END_LINE;
    plan.dx = static_cast<int64_t>(ball.x) - target_x;
    const uint64_t ua = static_cast<uint64_t>(plan.a);
    const uint64_t udx = static_cast<uint64_t>(plan.dx < 0 ? -plan.dx : plan.dx);
    const uint64_t n = ((ua * ua) >> 6) + ((udx * udx) >> 6);
    plan.distance = root_x8(n);
    plan.j = clamp_index((plan.distance - lut_distance(0)) >> 5, LUT_DISTANCES);

    const int32_t first = table.min_angle[plan.i][plan.j];
    int32_t k = least > first ? least : first;
    k = clamp_index(k, LUT_SLOPES);
    const LutEntry* cell = table.lut[plan.i][plan.j];
    while (k < LUT_SLOPES - 1 && int64_t(z) + cell[k].mid_height < MIDDLE_CLEARANCE) ++k;
    if (!launchable(cell[k].speed)) {
        // Only a damaged table gets here: take the nearest launchable entry
        // of the cell, steeper ones first.
        int32_t found = -1;
        for (int32_t m = k + 1; m < LUT_SLOPES && found < 0; ++m)
            if (launchable(cell[m].speed)) found = m;
        for (int32_t m = k - 1; m >= 0 && found < 0; --m)
            if (launchable(cell[m].speed)) found = m;
        if (found >= 0) k = found;
    }
    plan.k = k;
    plan.slope = lut_slope(k);
    plan.norm = slope_norm(plan.slope);
    // A cell with nothing launchable at all still sends the ball on its way.
    plan.speed = launchable(cell[k].speed) ? cell[k].speed : LUT_FIRST_GUESS;
    return plan;
}

ShotPlan aim_shot(Ball& ball, Player striker, int32_t depth, int32_t target_x, const BallisticsTable& table) {
    const ShotPlan plan = plan_shot(ball, striker, depth, target_x, table);
    const int64_t v = plan.speed;
    ball.vz = static_cast<int32_t>((plan.slope * v) / plan.norm);
    // The horizontal speed, already pointing toward the negative-y end, split
    // between x and y in proportion to the offsets to the target point.
    const int64_t w = (-(v * 256)) / plan.norm;
    if (plan.distance == 0) {  // never, as a >= 2816; kept from dividing by 0
        ball.vx = 0;
        ball.vy = static_cast<int32_t>(w);
        return plan;
    }
    ball.vx = static_cast<int32_t>((w * plan.dx) / plan.distance);
    ball.vy = static_cast<int32_t>((w * plan.a) / plan.distance);
    return plan;
}
