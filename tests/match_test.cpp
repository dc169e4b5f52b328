// Whole frames of play through the headless runner: bodies under scripted
// buttons, the computer returning the opening ball, a serve from far across
// the court.
#include <gtest/gtest.h>

#include "support/headless_run.hpp"

namespace {

int64_t width(const Json& p) { return p["x_max"].i() - p["x_min"].i(); }
int64_t height(const Json& p) { return p["z_max"].i() - p["z_min"].i(); }
int64_t centre2(const Json& p) { return p["x_min"].i() + p["x_max"].i(); }

TEST(Match, ScriptedButtonsCrawlPlayerTwoBothWaysAndJump) {
    // Frame k polls at 15 (k - 1) ms.
    const char* script =
        "150 0x4000\n"   // frames 11..: crawl toward +x
        "1500 0x2000\n"  // frames 101..: toward -x
        "3000 0\n"
        "3300 0x0800\n"  // frame 221: jump
        "4500 0\n";
    auto run = run_headless({"--seed", "4", "--frame-ms", "15", "--frames", "400"}, script);
    ASSERT_EQ(run.result.exit_status, 0) << run.result.err;
    const auto& t = run.trace;
    auto p2 = [&](size_t f) -> const Json& { return t[f]["players"][1]; };
    EXPECT_EQ(centre2(p2(10)), 0);
    EXPECT_GT(centre2(p2(100)), 1000) << "crawled toward +x";
    EXPECT_LT(centre2(p2(200)), centre2(p2(100)) - 1000) << "crawled back toward -x";
    EXPECT_EQ(p2(220)["body_state"].i(), 0);
    EXPECT_EQ(p2(221)["body_state"].i(), 1);
    bool flew = false, landed = false;
    for (size_t f = 1; f < t.size(); ++f) {
        for (size_t i = 0; i < 2; ++i) {
            const Json& p = t[f]["players"][i];
            EXPECT_GE(width(p), 320) << f;
            EXPECT_LE(width(p), 832) << f;
            EXPECT_GE(height(p), 320) << f;
            EXPECT_LE(height(p), 832) << f;
            int64_t s = p["body_state"].i();
            EXPECT_TRUE(s == 0 || s == 1 || s == 3 || s == 4) << f;
        }
        flew |= f > 221 && p2(f)["body_state"].i() == 3 && p2(f)["z_min"].i() > 1000;
        landed |= flew && p2(f)["body_state"].i() == 0;
    }
    EXPECT_TRUE(flew);
    EXPECT_TRUE(landed);
    EXPECT_EQ(t[300]["players"][1]["y_min"].i(), 2816);
}

TEST(Match, TheComputerReturnsTheOpeningBall) {
    auto run = run_headless({"--seed", "1", "--frames", "200"});
    ASSERT_EQ(run.result.exit_status, 0) << run.result.err;
    const auto& t = run.trace;
    size_t returned = 0;
    for (size_t f = 1; f < t.size() && !returned; ++f) {
        const Json& ball = t[f]["ball"];
        if (t[f]["last_hitter"].i() == 1 && ball["vy"].i() > 0) returned = f;
        EXPECT_EQ(t[f]["point_time"].i(), 0) << "a point came before the return";
    }
    ASSERT_NE(returned, 0u) << "player 1 never struck the ball";
    // Player 1 chased it: its box moved before the strike.
    bool moved = false;
    for (size_t f = 1; f < returned; ++f) moved |= centre2(t[f]["players"][0]) != 0;
    EXPECT_TRUE(moved);
}

TEST(Match, AServeFromFarAcrossTheCourtStillFliesTowardItsTarget) {
    // Player 2 crawls toward +x for four seconds and stands near x 8000 when
    // it serves, far outside the distances the ballistics table covers.
    auto run = run_headless({"--seed", "1", "--frames", "420"}, "100 0x4000\n4000 0\n");
    ASSERT_EQ(run.result.exit_status, 0) << run.result.err;
    const auto& t = run.trace;
    size_t serve = 0;
    for (size_t f = 2; f < t.size() && !serve; ++f)
        if (t[f - 1]["point_time"].i() != 0 && t[f]["point_time"].i() == 0) serve = f;
    ASSERT_NE(serve, 0u) << "no serve";
    const Json& ball = t[serve]["ball"];
    EXPECT_GT(ball["prev_x"].i(), 6000);
    EXPECT_EQ(ball["prev_y"].i(), 2816);
    EXPECT_LT(ball["vx"].i(), 0) << "toward target_x " << t[serve]["target_x"].i();
    EXPECT_LT(ball["vy"].i(), 0);
    EXPECT_GT(ball["vz"].i(), 0);
}

}  // namespace
