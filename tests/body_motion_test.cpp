#include <gtest/gtest.h>
#include <vector>
#include "sim/sim.hpp"
#include "sim/world_reach.hpp"

namespace {

constexpr int32_t STEP = 990;  // a 15 ms frame
constexpr uint32_t FRAME_MS = 15;

// The box as the match sets it up: 640 wide and 512 high on the ground.
Player set_up_body() {
    Player p{};
    p.side = 1;
    p.x_min = -320; p.x_max = 320;
    p.z_min = 0; p.z_max = 512;
    p.y_min = -3136; p.y_max = -2816;
    return p;
}

int32_t width(const Player& p) { return p.x_max - p.x_min; }
int32_t height(const Player& p) { return p.z_max - p.z_min; }

// Runs the body frame by frame with the clock advancing 15 ms a frame, and
// checks after every frame what must hold whatever the body does.
struct BodyRun {
    Player p = set_up_body();
    uint32_t now = 1000;

    void frame() {
        now += FRAME_MS;
        move_body(p, STEP, now);
        ASSERT_GE(width(p), 320) << "at " << now;
        ASSERT_LE(width(p), 832) << "at " << now;
        ASSERT_GE(height(p), 320) << "at " << now;
        ASSERT_LE(height(p), 832) << "at " << now;
        ASSERT_TRUE(p.body_state == 0 || p.body_state == 1 || p.body_state == 3 ||
                    p.body_state == 4)
            << int(p.body_state);
        ASSERT_EQ(p.y_min, -3136);
        ASSERT_EQ(p.y_max, -2816);
    }
};

TEST(BodyMotion, FirstGroundStepRestoresTheArea) {
    BodyRun r;
    r.frame();
    EXPECT_EQ(r.p.z_max, 416);
    EXPECT_EQ(r.p.z_min, 0);
    EXPECT_EQ(r.p.x_min, -320);
    EXPECT_EQ(r.p.x_max, 320);
    EXPECT_EQ(r.p.crawl_phase, 0);
}

struct CrawlFrame { int frame; int32_t x_min, x_max, z_max; uint8_t phase; };

const CrawlFrame crawl_plus_frames[] = {
    {1, -320, 378, 381, 1},  {2, -320, 436, 352, 1},  {3, -320, 494, 327, 1},
    {4, -262, 512, 343, 2},  {5, -204, 512, 371, 2},  {11, 144, 512, 723, 2},
    {12, 202, 522, 832, 1},  {13, 202, 580, 704, 1},
};

// Not quite the mirror image: when the pulled-in x_max end overshoots, it is
// x_max that is set back to x_min + 320, so the body falls 10 short.
const CrawlFrame crawl_minus_frames[] = {
    {1, -378, 320, 381, 2},  {2, -436, 320, 352, 2},  {3, -494, 320, 327, 2},
    {4, -512, 262, 343, 1},  {5, -512, 204, 371, 1},  {11, -512, -144, 723, 1},
    {12, -512, -192, 832, 2}, {13, -570, -192, 704, 2},
};

TEST(BodyMotion, CrawlReachesOutThenPullsTheTrailingEnd) {
    for (int minus = 0; minus < 2; ++minus) {
        BodyRun r;
        (minus ? r.p.crawl_minus : r.p.crawl_plus) = 1;
        int frame = 0;
        for (const CrawlFrame& want : minus ? crawl_minus_frames : crawl_plus_frames) {
            while (frame < want.frame) {
                ++frame;
                ASSERT_NO_FATAL_FAILURE(r.frame());
            }
            EXPECT_EQ(r.p.x_min, want.x_min) << "frame " << frame << " minus " << minus;
            EXPECT_EQ(r.p.x_max, want.x_max) << "frame " << frame << " minus " << minus;
            EXPECT_EQ(r.p.z_max, want.z_max) << "frame " << frame << " minus " << minus;
            EXPECT_EQ(r.p.crawl_phase, want.phase) << "frame " << frame << " minus " << minus;
        }
    }
}

// The crawl turns from reaching to pulling only once the body would be wider
// than 832, and back only once it would be narrower than 320: a body that
// comes to exactly 832 or 320 keeps its phase. Each row is one 15 ms frame
// (the moving end goes 58) from a body standing at the given edges.
TEST(BodyMotion, CrawlTurnsOnlyPastTheWidestAndNarrowestShapes) {
    struct Case {
        const char* what;
        bool minus;
        uint8_t phase;
        int32_t x_min, x_max;               // before the frame
        int32_t want_min, want_max;         // after it
        uint8_t want_phase;
    };
    const Case cases[] = {
        {"+x reaches exactly the widest", false, 1, -320, 454, -320, 512, 1},
        {"+x reaches past the widest: set back, then pulled", false, 1, -320, 455, -262, 512, 2},
        {"+x pulls to exactly the narrowest", false, 2, -320, 58, -262, 58, 2},
        {"+x pulls past the narrowest: set back", false, 2, -320, 57, -262, 58, 1},
        {"-x reaches exactly the widest", true, 2, -454, 320, -512, 320, 2},
        {"-x reaches past the widest: set back, then pulled", true, 2, -455, 320, -512, 262, 1},
        {"-x pulls to exactly the narrowest", true, 1, -58, 320, -58, 262, 1},
        // The pulled-in x_max end is set back from x_min, not the other way.
        {"-x pulls past the narrowest: set back", true, 1, -57, 320, -57, 263, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BodyRun r;
        (c.minus ? r.p.crawl_minus : r.p.crawl_plus) = 1;
        r.p.crawl_phase = c.phase;
        r.p.x_min = c.x_min;
        r.p.x_max = c.x_max;
        ASSERT_NO_FATAL_FAILURE(r.frame());
        EXPECT_EQ(r.p.x_min, c.want_min);
        EXPECT_EQ(r.p.x_max, c.want_max);
        EXPECT_EQ(r.p.crawl_phase, c.want_phase);
        EXPECT_EQ(r.p.z_max, 266240 / (c.want_max - c.want_min));
    }
}

TEST(BodyMotion, LettingGoOfTheCrawlResetsThePhase) {
    BodyRun r;
    r.p.crawl_plus = 1;
    for (int i = 0; i < 5; ++i) r.frame();
    ASSERT_EQ(r.p.crawl_phase, 2);
    r.p.crawl_plus = 0;
    r.frame();
    EXPECT_EQ(r.p.crawl_phase, 0);
    EXPECT_EQ(r.p.x_min, -204);
    EXPECT_EQ(r.p.x_max, 512);
}

TEST(BodyMotion, BothCrawlFlagsLargelyCancel) {
    BodyRun r;
    r.p.crawl_plus = 1;
    r.p.crawl_minus = 1;
    r.frame();
    // +x reaches x_max out, then -x (still in phase 1) pulls it back.
    EXPECT_EQ(r.p.x_min, -320);
    EXPECT_EQ(r.p.x_max, 320);
    EXPECT_EQ(r.p.crawl_phase, 1);
}

TEST(BodyMotion, StraightJumpFromTakeOffToTheGround) {
    BodyRun r;
    r.p.jump = 1;
    const uint32_t start = r.now + FRAME_MS;

    const int32_t take_off_widths[] = {594, 548, 502, 456, 410, 364};
    for (int32_t w : take_off_widths) {
        ASSERT_NO_FATAL_FAILURE(r.frame());
        EXPECT_EQ(r.p.body_state, 1);
        EXPECT_EQ(width(r.p), w);
        EXPECT_EQ(r.p.z_min, 0);
        EXPECT_EQ(r.p.z_max, 266240 / w);
        EXPECT_EQ(r.p.vx, 0);
    }
    EXPECT_EQ(r.p.jump_origin_x, 0);
    EXPECT_EQ(r.p.jump_start_ms, start);

    ASSERT_NO_FATAL_FAILURE(r.frame());  // seventh frame: fully squeezed
    EXPECT_EQ(r.p.body_state, 3);
    EXPECT_EQ(r.p.x_min, -160);
    EXPECT_EQ(r.p.x_max, 160);
    EXPECT_EQ(r.p.z_max, 832);
    EXPECT_EQ(r.p.vz, 3993);
    EXPECT_EQ(r.p.vx, 0);
    EXPECT_EQ(r.p.stretch_rate, 832);

    ASSERT_NO_FATAL_FAILURE(r.frame());  // first air step
    EXPECT_EQ(r.p.z_min, 64);
    EXPECT_EQ(r.p.z_max, 884);
    EXPECT_EQ(r.p.vz, 3898);

    // Breathing: flatter by 12 while the rate is positive, taller by 14 while
    // it is negative, turning at the bounds.
    int air_steps = 1;
    bool turned_taller = false;
    while (r.p.body_state == 3) {
        const int32_t rate = r.p.stretch_rate;
        const int32_t h = height(r.p);
        ASSERT_NO_FATAL_FAILURE(r.frame());
        ++air_steps;
        ASSERT_LE(air_steps, 200);
        EXPECT_EQ(r.p.center_x, 0);
        if (r.p.body_state == 4) break;  // touch-down sets z_min to 0
        if (rate > 0) {
            if (h - 12 < 320) {
                EXPECT_EQ(height(r.p), 320);
                EXPECT_EQ(r.p.stretch_rate, -832);
                turned_taller = true;
            } else {
                EXPECT_EQ(height(r.p), h - 12) << "air step " << air_steps;
            }
        } else {
            if (h + 14 > 832) {
                EXPECT_EQ(height(r.p), 832);
                EXPECT_EQ(r.p.stretch_rate, 832);
            } else {
                EXPECT_EQ(height(r.p), h + 14) << "air step " << air_steps;
            }
        }
    }
    EXPECT_TRUE(turned_taller);
    EXPECT_EQ(air_steps, 83);
    EXPECT_EQ(r.p.z_min, 0);

    int32_t w = width(r.p);
    for (int landing_step = 1; landing_step <= 10; ++landing_step) {
        ASSERT_NO_FATAL_FAILURE(r.frame());
        EXPECT_EQ(r.p.body_state, 4);
        EXPECT_EQ(width(r.p), w + 48);
        EXPECT_EQ(r.p.z_max, 266240 / width(r.p));
        w = width(r.p);
    }
    ASSERT_NO_FATAL_FAILURE(r.frame());  // eleventh landing step
    EXPECT_EQ(r.p.body_state, 0);
    EXPECT_EQ(width(r.p), 832);
    EXPECT_EQ(r.p.z_max, 320);
    EXPECT_EQ(r.p.z_min, 0);

    // Jump still held: the next take-off begins at once, with no ground step.
    const int32_t centre = (r.p.x_min + r.p.x_max) >> 1;
    ASSERT_NO_FATAL_FAILURE(r.frame());
    EXPECT_EQ(r.p.body_state, 1);
    EXPECT_EQ(width(r.p), 832 - 46);
    EXPECT_EQ(r.p.jump_origin_x, centre);
    EXPECT_EQ(r.p.jump_start_ms, r.now);
}

// In the air gravity takes 6233/65536 of the step off vz, rounded toward
// minus infinity: the quotient rounded up. Checked at every step a frame can
// have (whole milliseconds times 66, 990 to 3300), since the rounding comes
// out differently at some of them.
TEST(BodyMotion, GravityInTheAirAtEveryFrameStep) {
    for (int32_t step = 990; step <= 3300; step += 66) {
        Player p = set_up_body();
        p.body_state = 3;
        p.z_min = 2000;
        p.z_max = 2416;
        p.stretch_rate = 832;
        p.vz = 1500;
        move_body(p, step, 5000);
        EXPECT_EQ(p.body_state, 3) << "step " << step;
        EXPECT_EQ(p.vz, 1500 - (6233 * step + 65535) / 65536) << "step " << step;
    }
}

TEST(BodyMotion, LeaningTakeOffLaunchesAtTheSpeedLimit) {
    struct Case { bool toward_plus; int32_t vx; };
    for (Case c : {Case{true, 1536}, Case{false, -1536}}) {
        BodyRun r;
        r.p.jump = 1;
        (c.toward_plus ? r.p.crawl_plus : r.p.crawl_minus) = 1;
        for (int frame = 1; frame <= 6; ++frame) {
            ASSERT_NO_FATAL_FAILURE(r.frame());
            EXPECT_EQ(r.p.body_state, 1);
            const int32_t moved = 46 * frame;
            EXPECT_EQ(r.p.x_min, c.toward_plus ? -320 + moved : -320) << "frame " << frame;
            EXPECT_EQ(r.p.x_max, c.toward_plus ? 320 : 320 - moved) << "frame " << frame;
            EXPECT_EQ(r.p.vx, frame == 1 ? 0 : c.vx) << "frame " << frame;
        }
        ASSERT_NO_FATAL_FAILURE(r.frame());
        EXPECT_EQ(r.p.body_state, 3);
        EXPECT_EQ(width(r.p), 320);
        EXPECT_EQ(r.p.vx, c.vx);
        // In the air the box drifts by (vx * step) >> 16 a frame.
        const int32_t centre = r.p.center_x;
        ASSERT_NO_FATAL_FAILURE(r.frame());
        EXPECT_EQ(r.p.center_x, centre + ((c.vx * STEP) >> 16));
    }
}

TEST(BodyMotion, LettingGoDuringTakeOffLeavesTheGroundAtOnce) {
    BodyRun r;
    r.p.jump = 1;
    for (int i = 0; i < 3; ++i) r.frame();
    ASSERT_EQ(r.p.body_state, 1);
    EXPECT_EQ(width(r.p), 502);
    EXPECT_EQ(r.p.vz, 1621);
    r.p.jump = 0;
    ASSERT_NO_FATAL_FAILURE(r.frame());
    EXPECT_EQ(r.p.body_state, 3);
    EXPECT_EQ(r.p.vz, 1621 - 95);
    EXPECT_EQ(width(r.p), 512);
    EXPECT_EQ(height(r.p), 518);
}

TEST(BodyMotion, JumpPressedInTheAirOrLandingDoesNothing) {
    for (uint8_t state : {uint8_t(3), uint8_t(4)}) {
        Player p = set_up_body();
        p.body_state = state;
        p.z_min = state == 3 ? 1000 : 0;
        p.z_max = p.z_min + 416;
        p.stretch_rate = 832;
        p.jump = 1;
        move_body(p, STEP, 5000);
        EXPECT_NE(p.body_state, 1) << int(state);
        EXPECT_NE(p.jump_start_ms, 5000u) << int(state);
    }
}

// The take-off speed is a signed quotient over the real elapsed time, which
// is a difference of unsigned clock readings.
TEST(BodyMotion, TakeOffSpeedOverTheElapsedTime) {
    struct Case { uint32_t start, now; int32_t origin, centre_before, vx; };
    const Case cases[] = {
        // Across the clock's wrap: still 15 ms, and still signed.
        {4294967290u, 9u, 0, 0, 1536},
        {4294967290u, 9u, 0, 0, -1536},
        // 46 units in 990 ms: (46 << 16) / 65340 = 46.
        {1000, 1990, 0, 0, 46},
        {1000, 1990, 0, 0, -46},
        // A very long hold with a far-away origin: both the numerator and
        // 66 times the elapsed time leave 32 bits.
        {0, 40000000, -100000, 0, 2},
        {0, 40000000, 100000, 0, -2},
    };
    for (const Case& c : cases) {
        const bool plus = c.vx > 0;
        Player p = set_up_body();
        p.z_max = 416;
        p.body_state = 1;
        p.jump = 1;
        (plus ? p.crawl_plus : p.crawl_minus) = 1;
        p.jump_origin_x = c.origin;
        p.jump_start_ms = c.start;
        // The lean moves the centre by 23 this frame; start it 23 back so that
        // it has moved 46 in all.
        p.x_min += plus ? 23 : -23;
        p.x_max += plus ? 23 : -23;
        move_body(p, STEP, c.now);
        EXPECT_EQ(p.vx, c.vx) << c.start << " -> " << c.now << " origin " << c.origin;
    }
}

TEST(BodyMotion, BodyStopsAtTheReachOfTheWorld) {
    BodyRun r;
    r.p.x_min = WORLD_REACH - 640;
    r.p.x_max = WORLD_REACH;
    r.p.crawl_plus = 1;
    for (int i = 0; i < 100; ++i) {
        ASSERT_NO_FATAL_FAILURE(r.frame());
        ASSERT_LE(r.p.x_max, WORLD_REACH + 58);
    }
    r.p.crawl_plus = 0;
    r.p.jump = 1;
    r.p.crawl_plus = 1;
    for (int i = 0; i < 150; ++i) {
        ASSERT_NO_FATAL_FAILURE(r.frame());
        ASSERT_LE(r.p.x_max, WORLD_REACH + 100);
    }
}

}  // namespace
