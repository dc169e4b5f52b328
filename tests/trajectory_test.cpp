#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <vector>
#include "ballistics/flight_model.hpp"
#include "ballistics/trajectory.hpp"

TEST(SlopeNorm, CheckValues) {
    const struct { int32_t slope, norm; } cases[] = {
        {-72, 345}, {-4, 361}, {0, 362}, {56, 376}, {248, 440}, {508, 569},
        {108, 391}, {96, 387}, {208, 425}, {60, 377},
    };
    for (const auto& c : cases) EXPECT_EQ(slope_norm(c.slope), c.norm) << "slope " << c.slope;
}

TEST(SlopeNorm, EveryTableSlopeAgreesWithDoublePrecision) {
    // The single-precision rule lands well clear of every integer for the
    // table's slopes, so double precision must give the same truncation.
    for (int32_t s = -72; s < 512; s += 4) {
        const double n = std::sqrt(std::pow(2.0, s / 256.0) + 1.0) * 256.0;
        EXPECT_EQ(slope_norm(s), static_cast<int32_t>(n)) << "slope " << s;
    }
}

TEST(TrajectoryModel, LaunchComponents) {
    const struct { int32_t speed, slope, vz, vh; } cases[] = {
        {9600, 0, 0, 6788},
        {10880, -72, -2270, (10880 * 256) / 345},
        {1600, 508, 1428, 719},
    };
    for (const auto& c : cases) {
        const ModelState s = model_launch(c.speed, c.slope, slope_norm(c.slope));
        EXPECT_EQ(s.vz, c.vz);
        EXPECT_EQ(s.vh, c.vh);
    }
}

TEST(TrajectoryModel, KnownShots) {
    const struct {
        int32_t speed, slope, distance, end_height, mid_height, iterations;
    } cases[] = {
        {9600, 0, 5632, -2406, -601, 44},
        {10880, -72, 5632, -3327, -1235, 37},
    };
    for (const auto& c : cases) {
        int32_t iterations = -1;
        const ShotResult r = simulate_shot(c.speed, c.slope, c.distance, &iterations);
        EXPECT_EQ(r.end_height, c.end_height);
        EXPECT_EQ(r.mid_height, c.mid_height);
        EXPECT_EQ(iterations, c.iterations);
        const ShotResult plain = simulate_shot(c.speed, c.slope, c.distance);
        EXPECT_EQ(plain.end_height, r.end_height);
        EXPECT_EQ(plain.mid_height, r.mid_height);
    }
}

// Replays the model step by step: the points of the path, point 0 the launch.
static std::vector<ModelState> path_of(int32_t speed, int32_t slope, int32_t distance) {
    std::vector<ModelState> path{model_launch(speed, slope, slope_norm(slope))};
    while (path.back().t < distance) {
        path.push_back(path.back());
        model_step(path.back());
    }
    return path;
}

TEST(TrajectoryModel, SlowSteepShotKeepsLowBitsOfItsMidHeight) {
    int32_t iterations = 0;
    const ShotResult r = simulate_shot(1600, 508, 6624, &iterations);
    EXPECT_EQ(iterations, 474);
    EXPECT_LT(r.end_height, -100000);  // far below the launch height

    // The full mid_height, from the path itself.
    const std::vector<ModelState> path = path_of(1600, 508, 6624);
    size_t n = 1;
    while (path[n].t < 3312) ++n;
    const int32_t full =
        model_interpolate(3312, path[n - 1].t, path[n - 1].h, path[n].t, path[n].h);
    EXPECT_LT(full, INT16_MIN);
    EXPECT_EQ(r.mid_height, static_cast<int16_t>(static_cast<uint16_t>(full & 0xFFFF)));
}

TEST(TrajectoryModel, MarksHitExactlyGiveThatPointsHeight) {
    const std::vector<ModelState> path = path_of(9600, 100, 7000);
    for (size_t n : {size_t(3), size_t(10), size_t(20)}) {
        // An iteration ending exactly on half the distance (f = 65536).
        const ShotResult on_half = simulate_shot(9600, 100, 2 * path[n].t);
        EXPECT_EQ(on_half.mid_height, static_cast<int16_t>(path[n].h)) << n;
        // One ending exactly on the distance.
        const ShotResult on_end = simulate_shot(9600, 100, path[2 * n].t);
        EXPECT_EQ(on_end.end_height, path[2 * n].h) << n;
    }
}

TEST(TrajectoryModel, DragTruncation) {
    EXPECT_EQ(model_drag(0), 0);
    EXPECT_EQ(model_drag(1000), 0);
    EXPECT_EQ(model_drag(1023), 0);
    EXPECT_EQ(model_drag(-1023), 0);
    EXPECT_EQ(model_drag(1024), 1);
    EXPECT_EQ(model_drag(-1024), -1);
    // In a step, +1024 keeps its value while -1024 gains 1 toward zero: the
    // negative product is shifted toward minus infinity.
    ModelState up{0, 0, 0, 1024};
    model_step(up);
    EXPECT_EQ(up.vh, 1024);
    ModelState down{0, 0, 0, -1024};
    model_step(down);
    EXPECT_EQ(down.vh, -1023);
    // Gravity alone at this step.
    ModelState rest{0, 0, 0, 5000};
    model_step(rest);
    EXPECT_EQ(rest.vz, -126);
}

TEST(TrajectoryModel, InputsOutsideThePreconditionsReturnAtOnce) {
    int32_t iterations = -1;
    // At or before the launch point.
    for (int32_t d : {0, -5, INT32_MIN}) {
        const ShotResult r = simulate_shot(9600, 0, d, &iterations);
        EXPECT_EQ(r.end_height, 0);
        EXPECT_EQ(r.mid_height, 0);
        EXPECT_EQ(iterations, 0);
    }
    // Distance 1: half of it is the launch point itself.
    const ShotResult one = simulate_shot(9600, 0, 1, &iterations);
    EXPECT_EQ(iterations, 1);
    EXPECT_EQ(one.mid_height, 0);
    EXPECT_LE(one.end_height, 0);
    // A launch that never moves forward: vh 49 advances 0 per iteration, and
    // a negative speed goes backward.
    for (int32_t speed : {0, 10, 69, -9600}) {
        const ShotResult r = simulate_shot(speed, 0, 5632, &iterations);
        EXPECT_EQ(r.end_height, INT32_MIN) << speed;
        EXPECT_EQ(r.mid_height, 0);
        EXPECT_EQ(iterations, 0);
    }
    // vh = 50 is the slowest that advances; it keeps its value (no drag).
    const ShotResult slow = simulate_shot(71, 0, 100, &iterations);  // vh = 71 * 256 / 362 = 50
    EXPECT_EQ(iterations, 100);
    EXPECT_NE(slow.end_height, INT32_MIN);
}
