#include <gtest/gtest.h>
#include <algorithm>
#include "sim/sim.hpp"
#include "sim/world_reach.hpp"

namespace {

Ball ball_at(int32_t x, int32_t z, int32_t y, int32_t vx, int32_t vz, int32_t vy) {
    Ball b{};
    b.x = x; b.z = z; b.y = y;
    b.vx = vx; b.vz = vz; b.vy = vy;
    return b;
}

// Gravity takes 6233/65536 of the step off vz, rounded toward minus infinity
// (the product is formed before the shift): at least 6233 * step / 65536,
// the quotient rounded up. A frame's step is a whole number of milliseconds
// times 66, from 990 (15 ms) to the cap 3300 (50 ms), and the rounding comes
// out differently at some of them (at 1188 and 2376 a gravity of 6234 would
// take one more), so every one of them is checked.
TEST(BallFlight, GravityIsFormedBeforeTheShift) {
    struct Case { int32_t step, dvz; };
    for (Case c : {Case{3300, -314}, Case{990, -95}, Case{1320, -126}, Case{1188, -113},
                   Case{2376, -226}}) {
        Ball b = ball_at(0, 100000, 0, 0, 0, 0);
        fly_ball(b, c.step);
        EXPECT_EQ(b.vz, c.dvz) << "step " << c.step;
    }
    for (int32_t step = 990; step <= 3300; step += 66) {
        // From rest: drag on a few hundred units is nothing.
        Ball b = ball_at(0, 100000, 0, 0, 0, 0);
        fly_ball(b, step);
        EXPECT_EQ(b.vz, -((6233 * step + 65535) / 65536)) << "step " << step;
    }
}

TEST(BallFlight, RestingBallHopsAndNeverSettles) {
    Ball b = ball_at(0, 0, 0, 0, 0, 0);
    fly_ball(b, 990);
    EXPECT_EQ(b.z, 2);
    EXPECT_EQ(b.vz, 71);
    for (int frame = 0; frame < 1000; ++frame) {
        fly_ball(b, 990);
        ASSERT_GE(b.z, 0);
        ASSERT_FALSE(b.z == 0 && b.vz == 0) << "came to rest in frame " << frame;
    }
}

TEST(BallFlight, GroundBounceMirrorsPathAndKeepsHorizontalMotion) {
    // Chosen so that vz is exactly the wanted value when the ball goes under.
    struct Case { int32_t vz_before_gravity, vz_at_ground, z_after, vz_after; };
    for (Case c : {Case{-905, -1000, 16, 757}, Case{94, -1, 1, 0}}) {
        Ball b = ball_at(10, 0, 20, 500, c.vz_before_gravity, -700);
        fly_ball(b, 990);
        EXPECT_EQ(b.z, c.z_after) << "vz " << c.vz_at_ground;
        EXPECT_EQ(b.vz, c.vz_after) << "vz " << c.vz_at_ground;
        EXPECT_EQ(b.vx, 500);
        EXPECT_EQ(b.vy, -700);
        EXPECT_EQ(b.x, 10 + 7);
        EXPECT_EQ(b.y, 20 - 11);
    }
}

TEST(BallFlight, BallExactlyOnTheGroundDoesNotBounce) {
    // vz 95 at step 990: gravity leaves 0, the ball stays on z = 0.
    Ball b = ball_at(0, 0, 0, 0, 95, 0);
    fly_ball(b, 990);
    EXPECT_EQ(b.z, 0);
    EXPECT_EQ(b.vz, 0);
}

TEST(BallFlight, DragActsUnevenlyOnTheTwoSigns) {
    struct Case { int32_t step, v_in, v_out; };
    const Case cases[] = {
        {990, 1000, 1000},   {990, -1000, -1000}, {3300, 1000, 1000}, {3300, -1000, -1000},
        {990, 1023, 1023},   {990, -1023, -1023}, {990, 1024, 1024},  {990, -1024, -1023},
        {990, 2275, 2275},   {990, 2276, 2275},   {990, -2275, -2274},
        {990, 0, 0},
    };
    for (const Case& c : cases) {
        // Both horizontal components follow the same rule.
        Ball b = ball_at(0, 100000, 0, c.v_in, 0, c.v_in);
        fly_ball(b, c.step);
        EXPECT_EQ(b.vx, c.v_out) << "step " << c.step << " v " << c.v_in;
        EXPECT_EQ(b.vy, c.v_out) << "step " << c.step << " v " << c.v_in;
    }
}

TEST(BallFlight, DragIsAppliedToVerticalSpeedAfterGravity) {
    // -929 + -95 = -1024, which drag then takes to -1023.
    Ball b = ball_at(0, 100000, 0, 0, -929, 0);
    fly_ball(b, 990);
    EXPECT_EQ(b.vz, -1023);
}

TEST(BallFlight, FallingBallSettlesFarBelowTheSquareLimit) {
    Ball b = ball_at(0, 100000000, 0, 0, 0, 0);
    int32_t fastest = 0;
    for (int frame = 0; frame < 3000; ++frame) {
        fly_ball(b, 3300);
        fastest = std::min(fastest, b.vz);
    }
    // Settles where drag on (vz - 314) cancels gravity.
    EXPECT_EQ(b.vz, -19702);
    EXPECT_EQ(fastest, -19702);
}

TEST(BallFlight, DragOfAnOutOfPlaySpeedStaysDefined) {
    // 100000 squared leaves 32 bits; the slowing keeps its sign and never
    // pushes the component past zero.
    Ball b = ball_at(0, 100000, 0, 100000, 0, -2000000000);
    fly_ball(b, 990);
    EXPECT_EQ(b.vx, 97653);
    EXPECT_LE(b.vy, 0);
    EXPECT_GT(b.vy, -2000000000);
}

TEST(BallFlight, PreviousPositionIsTheStartOfTheFramesPath) {
    Ball b = ball_at(-1234, 300, 2816, 4000, 3000, -6000);
    fly_ball(b, 3300);
    EXPECT_EQ(b.prev_x, -1234);
    EXPECT_EQ(b.prev_z, 300);
    EXPECT_EQ(b.prev_y, 2816);
    EXPECT_NE(b.x, b.prev_x);
    EXPECT_NE(b.z, b.prev_z);
    EXPECT_NE(b.y, b.prev_y);
}

TEST(BallFlight, PositionStopsAtTheReachOfTheWorld) {
    Ball b = ball_at(WORLD_REACH - 10, 1000, -WORLD_REACH + 10, 1000, 0, -1000);
    fly_ball(b, 3300);
    EXPECT_EQ(b.x, WORLD_REACH);
    EXPECT_EQ(b.y, -WORLD_REACH);
}

TEST(EndWalls, BallIsSetOntoTheWall) {
    struct Case { int32_t y, vy, y_after, vy_after; };
    const Case cases[] = {
        {-3900, -1000, -3840, 199},
        {5800, 1000, 5760, -200},
        {-3840, -1000, -3840, -1000},  // on the wall: not past it
        {5760, 1000, 5760, 1000},
        {3900, 1000, 3900, 1000},      // past player 2's end line but short of its wall
    };
    for (const Case& c : cases) {
        Ball b = ball_at(77, 88, c.y, 11, 22, c.vy);
        bounce_off_end_walls(b);
        EXPECT_EQ(b.y, c.y_after) << "y " << c.y;
        EXPECT_EQ(b.vy, c.vy_after) << "y " << c.y;
        EXPECT_EQ(b.x, 77);
        EXPECT_EQ(b.z, 88);
        EXPECT_EQ(b.vx, 11);
        EXPECT_EQ(b.vz, 22);
    }
}

}  // namespace
