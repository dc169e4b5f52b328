/*
 * Drives cpu_decide on a hand-built match state and checks the plan, the crawl and jump controls
 * and the number of random draws it leaves behind. Each test puts the ball, the last hitter and
 * the clock where one rule decides, calls cpu_decide for one or both players and compares the
 * three control flags as one value. Draws are predicted by seeding a second generator alike, so a
 * draw too many or too few shows up as a different next value. The order of calls matters: both
 * players share the state's generator, and the tests themselves copy last_hitter to
 * prev_last_hitter between frames.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sim/cpu_opponent.hpp"

namespace {

// The first n draws a match seeded with seed makes.
std::vector<long> draws(unsigned seed, int n) {
    // A generator of its own, so listing the expected values leaves the match's generator
    // untouched.
    MatchRandom random;
    seed_random(random, seed);
    std::vector<long> r;
    for (int i = 0; i < n; ++i) r.push_back(draw_random(random));
    return r;
}

// The three flags compared together, so a case that expects one control also proves that the other
// two are clear.
struct Controls {
    uint8_t plus, minus, jump;
    bool operator==(const Controls&) const = default;
};

// googletest finds this by argument lookup when a comparison fails. The casts to int make the
// flags print as numbers; a uint8_t would be streamed as a raw character.
void PrintTo(const Controls& c, std::ostream* os) {
    *os << "plus " << int(c.plus) << " minus " << int(c.minus) << " jump " << int(c.jump);
}

Controls controls(const Player& p) { return {p.crawl_plus, p.crawl_minus, p.jump}; }

void set_controls(Player& p, Controls c) {
    p.crawl_plus = c.plus;
    p.crawl_minus = c.minus;
    p.jump = c.jump;
}

class CpuOpponent : public testing::Test {
protected:
    // Tests with a case table call this again for each case, since googletest runs it once per
    // test and a plan or hold would otherwise leak into the next case. The two distances are the
    // smallest a plan can draw: 16 * 64 = 1024 and 30 * 64 = 1920.
    void SetUp() override {
        s = MatchState{};
        for (int i = 0; i < 2; ++i) {
            Player& p = s.players[i];
            p.side = static_cast<uint8_t>(i + 1);
            p.x_min = -320;
            p.x_max = 320;
            p.z_max = 416;
            p.y_min = i == 0 ? -3136 : 2816;
            p.y_max = i == 0 ? -2816 : 3136;
            p.cpu_controlled = 1;
            p.cpu_react_dist = 1024;
            p.cpu_jump_dist = 1920;
        }
        s.target_x = 0;
        // Hitter 0 means no shot has been seen yet, which makes cpu_decide draw a plan; tests that
        // want no plan call shot_from.
        s.last_hitter = s.prev_last_hitter = 0;
        s.lob_shot = 0;
    }

    // Puts the ball g in front of player i's front face.
    void ball_gap(int i, int32_t g) { s.ball.y = i == 0 ? -2816 + g : 2816 - g; }

    // A shot already seen: no new plan this frame.
    void shot_from(uint8_t hitter) { s.last_hitter = s.prev_last_hitter = hitter; }

    MatchState s;
};

// A plan takes three draws, in the order contact fraction, jump distance, reaction distance.
// Player 1 is decided first and uses r[0] to r[2], player 2 uses r[3] to r[5], and r[6] must still
// be unused at the end.
TEST_F(CpuOpponent, ServeOfPlayer2GivesBothANewPlanAndPlayer1Chases) {
    for (int32_t target : {800, -800}) {
        SCOPED_TRACE("target_x " + std::to_string(target));
        SetUp();
        s.target_x = target;
        // A gap of 500 is below the smallest reaction distance, 1024, so player 1 chases whatever
        // is drawn. It also keeps the ball in front of the face, where no end-line jump draw is
        // made.
        s.ball.y = -2316;  // 500 from player 1's face, flying toward it
        s.ball.vy = -1000;
        // Everything is set beforehand, so the zeros expected later prove that player 2's controls
        // were cleared and not just left alone.
        set_controls(s.players[1], {1, 1, 1});
        std::vector<long> r = draws(42, 7);

        seed_random(s.random, 42);
        cpu_decide(s, 0, 3300, 1000);
        cpu_decide(s, 1, 3300, 1000);
        EXPECT_EQ(2, s.last_hitter);
        for (int i = 0; i < 2; ++i) {
            const Player& p = s.players[i];
            EXPECT_EQ(r[3 * i] % 256, p.cpu_contact_frac);
            EXPECT_EQ((r[3 * i + 1] % 32 + 30) * 64, p.cpu_jump_dist);
            EXPECT_EQ((r[3 * i + 2] % 12 + 16) * 64, p.cpu_react_dist);
            EXPECT_EQ(target < 0 ? 1 : 0, p.cpu_seek_minus);
            EXPECT_EQ(0, p.cpu_hold);
            // The fraction is in 256ths of the body's width of 640: 64 gives -320 + 160 = -160.
            EXPECT_EQ(p.x_min + ((p.cpu_contact_frac * 640) >> 8), p.center_x);
        }
        EXPECT_EQ((Controls{uint8_t(target > 0), uint8_t(target < 0), 0}), controls(s.players[0]));
        EXPECT_EQ((Controls{0, 0, 0}), controls(s.players[1]));

        // The next frames keep the plan: no draws, player 2 stays cleared.
        for (int frame = 0; frame < 3; ++frame) {
            // Marks the shot as already seen; without this the next call would draw a new plan.
            s.prev_last_hitter = s.last_hitter;
            set_controls(s.players[1], {1, 1, 1});
            cpu_decide(s, 0, 3300, 1015);
            cpu_decide(s, 1, 3300, 1015);
            EXPECT_EQ((Controls{0, 0, 0}), controls(s.players[1]));
            EXPECT_EQ(2, s.last_hitter);
        }
        EXPECT_EQ(r[6], draw_random(s.random));
    }
}

// The hold needs the aim point in the trailing half, the trailing end moving and less than one
// crawl step left to go. With fraction 127 the aim point is -3, so target 189 is 192 away and
// holds, while 190 is 193 away and crawls on. At step 990 the crawl step is only 58, so the same
// 192 no longer holds.
TEST_F(CpuOpponent, ChaseLinesTheAimPointUpAndHoldsInTheTrailingHalf) {
    // Body -320..320, crawl step (3840 x 3300) >> 16 = 193. Aim points:
    // fraction 127 -> -3, 128 -> 0, 129 -> 2.
    struct ChaseCase {
        const char* name;
        int32_t frac;
        uint8_t seek_minus, phase;
        int32_t target;
        int32_t step;
        uint8_t hold;
        Controls want;
    } cases[] = {
        {"+x, trailing end moving, close", 127, 0, 2, 10, 3300, 1, {0, 0, 0}},
        {"+x, just inside one step", 127, 0, 2, 189, 3300, 1, {0, 0, 0}},
        {"+x, one full step short", 127, 0, 2, 190, 3300, 0, {1, 0, 0}},
        {"+x, shorter step", 127, 0, 2, 189, 990, 0, {1, 0, 0}},
        {"+x, leading end moving", 127, 0, 1, 10, 3300, 0, {1, 0, 0}},
        {"+x, fraction 128", 128, 0, 2, 10, 3300, 0, {1, 0, 0}},
        {"+x, target reached", 128, 0, 2, 0, 3300, 0, {0, 0, 0}},
        {"-x, trailing end moving, close", 129, 1, 1, -10, 3300, 1, {0, 0, 0}},
        {"-x, just inside one step", 129, 1, 1, -190, 3300, 1, {0, 0, 0}},
        {"-x, one full step short", 129, 1, 1, -191, 3300, 0, {0, 1, 0}},
        {"-x, leading end moving", 129, 1, 2, -10, 3300, 0, {0, 1, 0}},
        {"-x, fraction 128", 128, 1, 1, -10, 3300, 0, {0, 1, 0}},
        {"-x, target reached", 128, 1, 1, 0, 3300, 0, {0, 0, 0}},
        {"seeking -x but target on +x side", 128, 1, 1, 10, 3300, 0, {0, 0, 0}},
    };
    for (const ChaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Player& p = s.players[0];
        shot_from(2);
        ball_gap(0, 500);
        s.target_x = c.target;
        p.cpu_contact_frac = c.frac;
        p.cpu_seek_minus = c.seek_minus;
        p.crawl_phase = c.phase;
        set_controls(p, {1, 1, 1});
        cpu_decide(s, 0, c.step, 1000);
        EXPECT_EQ(c.hold, p.cpu_hold);
        EXPECT_EQ(c.want, controls(p));
    }
}

// Sweeps both directions, the three phases and 801 targets around the body. It asserts rather than
// expects, so a broken rule stops at its first combination instead of reporting thousands.
TEST_F(CpuOpponent, FractionOneHalfNeverHolds) {
    for (uint8_t seek_minus : {0, 1})
        for (uint8_t phase : {0, 1, 2})
            for (int32_t target = -400; target <= 400; ++target) {
                SetUp();
                shot_from(2);
                ball_gap(0, 500);
                s.target_x = target;
                Player& p = s.players[0];
                p.cpu_contact_frac = 128;
                p.cpu_seek_minus = seek_minus;
                p.crawl_phase = phase;
                cpu_decide(s, 0, 3300, 1000);
                ASSERT_EQ(0, p.cpu_hold) << "seek_minus " << int(seek_minus) << " phase " << int(phase)
                                         << " target " << target;
            }
}

// The centre is half the sum of the body's ends, rounded down: -318 and 320 give 1 and keep a +x
// side player walking, -320 and 321 give 0 and stop it. On the -x side a sum of -1 still counts as
// short of the centre. A clock 1000 ms behind the point must read as not yet due, although the
// plain unsigned difference would be huge.
TEST_F(CpuOpponent, WalksHomeFrom251msAfterThePointAndStopsAtTheCentre) {
    struct HomeCase {
        const char* name;
        uint32_t point_time, now;
        uint8_t home_side;
        int32_t x_min, x_max;
        uint8_t hold;
        Controls want;
    } cases[] = {
        {"250 ms: not yet", 10000, 10250, 1, -100, 540, 1, {0, 0, 0}},
        {"+x side walks toward -x", 10000, 10251, 1, -100, 540, 0, {0, 1, 0}},
        {"+x side, centre 1", 10000, 10251, 1, -318, 320, 0, {0, 1, 0}},
        {"+x side stops at centre 0", 10000, 10251, 1, -320, 321, 0, {0, 0, 0}},
        {"+x side does not turn back", 10000, 10251, 1, -540, 100, 0, {0, 0, 0}},
        {"-x side walks toward +x", 10000, 10251, 0, -540, 100, 0, {1, 0, 0}},
        {"-x side, ends summing to -1", 10000, 10251, 0, -321, 320, 0, {1, 0, 0}},
        {"-x side stops once the ends sum to 0", 10000, 10251, 0, -320, 320, 0, {0, 0, 0}},
        {"-x side does not turn back", 10000, 10251, 0, -100, 540, 0, {0, 0, 0}},
        {"clock behind the point", 10000, 9000, 1, -100, 540, 1, {0, 0, 0}},
        {"across the clock's wrap", 0xFFFFFF00u, 0xFFFFFF00u + 251u, 1, -100, 540, 0, {0, 1, 0}},
    };
    for (const HomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        shot_from(1);  // the shot goes away from player 1: the chase clears
        s.ball.y = 0;
        s.point_time = c.point_time;
        Player& p = s.players[0];
        p.cpu_home_side = c.home_side;
        p.x_min = c.x_min;
        p.x_max = c.x_max;
        // Starts held, so a 0 afterwards shows that the walk home released the hold and a 1 that
        // it has not begun.
        p.cpu_hold = 1;
        set_controls(p, {0, 0, 1});
        cpu_decide(s, 0, 3300, c.now);
        EXPECT_EQ(c.hold, p.cpu_hold);
        EXPECT_EQ(c.want, controls(p));
        EXPECT_EQ(c.home_side, p.cpu_home_side);  // kept while the point is pending
    }
}

// The side is 1 only when the halved sum of the ends is above 0: -320 and 322 give 1, -320 and 321
// round down to 0.
TEST_F(CpuOpponent, HomeSideFollowsTheCentreWhileARallyIsOn) {
    struct SideCase {
        int32_t x_min, x_max;
        uint8_t home_side;
    } cases[] = {{-100, 540, 1}, {-320, 322, 1}, {-320, 321, 0}, {-540, 100, 0}};
    for (const SideCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.x_min) + ".." + std::to_string(c.x_max));
        SetUp();
        shot_from(1);
        s.players[0].x_min = c.x_min;
        s.players[0].x_max = c.x_max;
        // Starts on the opposite side, so the expected value has to be written by the call.
        s.players[0].cpu_home_side = 1 - c.home_side;
        cpu_decide(s, 0, 3300, 1000);
        EXPECT_EQ(c.home_side, s.players[0].cpu_home_side);
    }
}

// A plain shot is near below 1024; a lob adds the jump distance, so it is near below 1024 + 1920 =
// 2944. The jump itself needs a gap below 1920 and no pending point, but does not ask who hit the
// lob: the player's own lob clears the crawl and still triggers it.
TEST_F(CpuOpponent, LobsWidenTheReactionDistanceAndTriggerTheJump) {
    // cpu_react_dist 1024, cpu_jump_dist 1920.
    struct LobCase {
        const char* name;
        int player;
        uint8_t hitter, lob;
        int32_t g;
        uint32_t point_time;
        Controls want;
    } cases[] = {
        {"plain shot, just near", 0, 2, 0, 1023, 0, {1, 0, 0}},
        {"plain shot, not near", 0, 2, 0, 1024, 0, {0, 0, 0}},
        {"lob, within the jump distance", 0, 2, 1, 1919, 0, {1, 0, 1}},
        {"lob, at the jump distance", 0, 2, 1, 1920, 0, {1, 0, 0}},
        {"lob, just near", 0, 2, 1, 2943, 0, {1, 0, 0}},
        {"lob, not near", 0, 2, 1, 2944, 0, {0, 0, 0}},
        {"own lob still in front", 0, 1, 1, 1000, 0, {0, 0, 1}},
        {"lob while a point is pending", 0, 2, 1, 1000, 5000, {1, 0, 0}},
        {"player 2, lob within the jump distance", 1, 1, 1, 1919, 0, {1, 0, 1}},
        {"player 2, lob not near", 1, 1, 1, 2944, 0, {0, 0, 0}},
    };
    for (const LobCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        shot_from(c.hitter);
        s.lob_shot = c.lob;
        s.point_time = c.point_time;
        s.target_x = 800;
        Player& p = s.players[c.player];
        // Fraction 0 aims with the x_min end at -320, 1120 short of the target and far more than
        // one crawl step, so no hold hides the crawl.
        p.cpu_contact_frac = 0;
        p.cpu_seek_minus = 0;
        ball_gap(c.player, c.g);
        set_controls(p, {1, 1, 1});
        // The clock is 100 ms past the pending point of 5000, too early for the walk home to
        // replace the chase controls.
        cpu_decide(s, c.player, 3300, 5100);
        EXPECT_EQ(c.want, controls(p));
    }
}

// With the ball level with or behind the player's front face, a draw whose low eight bits are at
// most 31 jumps: 32 values of 256, one in eight. Over 25600 frames that is about 3200 jumps, with
// 320 either way allowed.
TEST_F(CpuOpponent, JumpsAtTheEndLineOneFrameInEight) {
    struct RateCase {
        int player;
        int32_t ball_y;
    } cases[] = {{0, -2900}, {0, -2816}, {1, 2816}, {1, 3500}};
    for (const RateCase& c : cases) {
        SCOPED_TRACE("player " + std::to_string(c.player + 1) + " ball y " + std::to_string(c.ball_y));
        SetUp();
        shot_from(static_cast<uint8_t>(c.player + 1));  // going away: the chase clears the jump
        s.ball.y = c.ball_y;
        const int frames = 25600;
        std::vector<long> r = draws(2024, frames + 1);
        seed_random(s.random, 2024);
        int jumps = 0;
        for (int i = 0; i < frames; ++i) {
            cpu_decide(s, c.player, 3300, 1000);
            ASSERT_EQ(r[i] % 256 <= 31, s.players[c.player].jump == 1) << "frame " << i;
            jumps += s.players[c.player].jump;
        }
        EXPECT_EQ(r[frames], draw_random(s.random));  // exactly one draw a frame
        EXPECT_NEAR(jumps, frames / 8, frames / 80);
    }
}

// Ball positions one unit in front of the face, and positions behind it with a point pending.
// After 100 frames the generator must still give its first value.
TEST_F(CpuOpponent, DrawsNothingAwayFromTheEndLineOrWhileAPointIsPending) {
    struct NoDrawCase {
        int player;
        int32_t ball_y;
        uint32_t point_time;
    } cases[] = {{0, -2815, 0}, {1, 2815, 0}, {0, -2900, 900}, {1, 3000, 900}};
    for (const NoDrawCase& c : cases) {
        SetUp();
        shot_from(static_cast<uint8_t>(c.player + 1));
        s.ball.y = c.ball_y;
        s.point_time = c.point_time;
        std::vector<long> r = draws(77, 1);
        seed_random(s.random, 77);
        for (int i = 0; i < 100; ++i) cpu_decide(s, c.player, 3300, 1000);
        EXPECT_EQ(r[0], draw_random(s.random)) << "player " << c.player + 1 << " ball y " << c.ball_y;
        EXPECT_EQ(0, s.players[c.player].jump);
    }
}

// Without a y speed no hitter can be told, so the controls are neither chased nor cleared, yet a
// plan is drawn each frame: r[0] to r[2], then r[3] to r[5].
TEST_F(CpuOpponent, BallWithoutDirectionLeavesLastHitterAndControlsAlone) {
    s.ball.vy = 0;
    s.ball.y = 0;
    Player& p = s.players[0];
    set_controls(p, {1, 0, 1});
    std::vector<long> r = draws(5, 7);
    seed_random(s.random, 5);
    cpu_decide(s, 0, 3300, 1000);
    EXPECT_EQ(0, s.last_hitter);
    EXPECT_EQ((Controls{1, 0, 1}), controls(p));
    EXPECT_EQ(r[0] % 256, p.cpu_contact_frac);
    // Still no shot seen: the next frame draws a plan again.
    s.prev_last_hitter = s.last_hitter;
    cpu_decide(s, 0, 3300, 1015);
    EXPECT_EQ(r[3] % 256, p.cpu_contact_frac);
    EXPECT_EQ((r[5] % 12 + 16) * 64, p.cpu_react_dist);
    EXPECT_EQ(r[6], draw_random(s.random));
    EXPECT_EQ((Controls{1, 0, 1}), controls(p));
}

}  // namespace
