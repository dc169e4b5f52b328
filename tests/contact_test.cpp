#include <gtest/gtest.h>

#include <string>

#include "sim/aiming.hpp"
#include "sim/contact.hpp"
#include "sim/sim.hpp"
#include "support/ballistics_once.hpp"

namespace {

// The match the contacts happen in; only its ball and its shot values matter
// here, so the tests hold their balls apart and hand one in at a time.
MatchState match;
int32_t& target_x = match.target_x;
uint8_t& last_hitter = match.last_hitter;

// Contact of ball b with a copy of p, as a frame makes it.
void resolve(const Player& p, Ball& b) {
    match.ball = b;
    StrikeEvent struck{};
    resolve_contact(match, p, &struck, test_table());
    b = match.ball;
}

Player body(uint8_t side, int32_t x_min, int32_t x_max, int32_t z_min = 0, int32_t z_max = 416) {
    Player p{};
    p.side = side;
    p.x_min = x_min;
    p.x_max = x_max;
    p.z_min = z_min;
    p.z_max = z_max;
    p.y_min = side == 1 ? -3136 : 2816;
    p.y_max = side == 1 ? -2816 : 3136;
    return p;
}

struct Pos {
    int32_t x, z, y;
};

Ball path(Pos from, Pos to, int32_t vy = -900) {
    Ball b{};
    b.prev_x = from.x;
    b.prev_z = from.z;
    b.prev_y = from.y;
    b.x = to.x;
    b.z = to.z;
    b.y = to.y;
    b.vx = 111;
    b.vz = -222;
    b.vy = vy;
    b.hit_x = 12345;
    b.hit_z = 6789;
    return b;
}

void expect_ball_eq(const Ball& want, const Ball& got) {
    EXPECT_EQ(want.x, got.x);
    EXPECT_EQ(want.z, got.z);
    EXPECT_EQ(want.y, got.y);
    EXPECT_EQ(want.vx, got.vx);
    EXPECT_EQ(want.vz, got.vz);
    EXPECT_EQ(want.vy, got.vy);
    EXPECT_EQ(want.prev_x, got.prev_x);
    EXPECT_EQ(want.prev_z, got.prev_z);
    EXPECT_EQ(want.prev_y, got.prev_y);
    EXPECT_EQ(want.hit_x, got.hit_x);
    EXPECT_EQ(want.hit_z, got.hit_z);
}

// A ball that runs straight along y through the front face at (hit_x, hit_z).
Ball through_front_face(const Player& p, int32_t hit_x, int32_t hit_z) {
    if (p.side == 1) return path({hit_x, hit_z, -2716}, {hit_x, hit_z, -2916}, -900);
    return path({hit_x, hit_z, 2716}, {hit_x, hit_z, 2916}, 900);
}

// What a strike must leave: the ball on the face, aimed by shot aiming from
// there with the player's copy and the strike depth, player 1 sent toward +y.
void expect_struck(const Player& p, Ball before, const Ball& got, int32_t hit_x, int32_t hit_z,
                   int32_t want_target, int32_t want_depth) {
    EXPECT_EQ(want_target, target_x);
    EXPECT_EQ(p.side, last_hitter);
    EXPECT_EQ(hit_x, got.hit_x);
    EXPECT_EQ(hit_z, got.hit_z);
    EXPECT_EQ(hit_x, got.x);
    EXPECT_EQ(hit_z, got.z);
    EXPECT_EQ(p.side == 1 ? p.y_max : p.y_min, got.y);
    if (!ballistics_table_ready()) return;
    Ball want = before;
    want.x = hit_x;
    want.z = hit_z;
    want.y = got.y;
    aim_shot(want, p, want_depth, target_x, test_table());
    if (p.side == 1) want.vy = -want.vy;
    EXPECT_EQ(want.vx, got.vx);
    EXPECT_EQ(want.vz, got.vz);
    EXPECT_EQ(want.vy, got.vy);
}

class Contact : public testing::Test {
protected:
    static void SetUpTestSuite() { ballistics_table_ready(); }
    void SetUp() override {
        target_x = 7777;
        last_hitter = 0;
    }
};

struct AimCase {
    const char* name;
    int32_t x_min, x_max, hit_x;
    int32_t target;
};

// The face's linear scale d = -896..896 bent into the square-root curve.
// Widths are chosen so that each d is met exactly; d = -1 needs a box wider
// than any body gets in play (1792), since below 896 the scale skips it.
const AimCase kAimCases[] = {
    {"middle, d 0", -320, 320, 0, 0},
    {"x_max edge", -320, 320, 320, 892},
    {"x_min edge", -320, 320, -320, -893},
    {"d +1", -224, 225, 1, 29},
    {"d -1", -895, 897, 0, -30},
    {"d +100", -320, 320, 36, 298},
    {"d -100", -370, 462, 0, -299},
    {"off-centre body, middle", 680, 1320, 1000, 0},
};

TEST_F(Contact, StrikeAimsAcrossTheCourtByWhereTheFaceWasMet) {
    for (uint8_t side : {1, 2}) {
        for (const AimCase& c : kAimCases) {
            SCOPED_TRACE(std::string(c.name) + ", player " + std::to_string(side));
            SetUp();
            Player p = body(side, c.x_min, c.x_max);
            Ball before = through_front_face(p, c.hit_x, 208);
            Ball b = before;
            resolve(p, b);
            expect_struck(p, before, b, c.hit_x, 208, c.target, 72);
            EXPECT_EQ(c.target, strike_aim(p, c.hit_x, 208).target_x);
        }
    }
}

TEST_F(Contact, StrikeDepthRunsFromTopEdgeToBottomEdge) {
    struct DepthCase {
        int32_t z_min, z_max, hit_z, depth;
    } cases[] = {
        {0, 416, 416, 0}, {0, 416, 0, 145}, {0, 416, 208, 72},
        {300, 716, 716, 0}, {300, 716, 300, 145},  // a body in the air
    };
    for (uint8_t side : {1, 2}) {
        for (const DepthCase& c : cases) {
            SCOPED_TRACE("player " + std::to_string(side) + " z " + std::to_string(c.z_min) + ".." +
                         std::to_string(c.z_max) + " hit " + std::to_string(c.hit_z));
            SetUp();
            Player p = body(side, -320, 320, c.z_min, c.z_max);
            EXPECT_EQ(c.depth, strike_aim(p, 0, c.hit_z).depth);
            Ball before = through_front_face(p, 0, c.hit_z);
            Ball b = before;
            resolve(p, b);
            expect_struck(p, before, b, 0, c.hit_z, 0, c.depth);
        }
    }
}

TEST_F(Contact, StrikeFindsTheCrossingPointAlongThePath) {
    struct PathCase {
        const char* name;
        uint8_t side;
        Pos from, to;
        int32_t hit_x, hit_z, target, depth;
    } cases[] = {
        // Through the whole box in one frame: the face was still crossed.
        {"fast ball through the box", 1, {0, 200, -2000}, {0, 200, -4000}, 0, 200, 0, 75},
        {"ends on the face plane", 1, {100, 300, -2716}, {100, 100, -2816}, 100, 100, 496, 110},
        {"slanted path", 2, {-200, 400, 2716}, {200, 0, 2916}, 0, 200, 0, 75},
        // x moves 80000 in the frame: the product with the fraction leaves 32 bits.
        {"long path across the court", 1, {-40000, 200, -2716}, {40000, 200, -2916}, 0, 200, 0, 75},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Player p = body(c.side, -320, 320);
        Ball before = path(c.from, c.to, c.side == 1 ? -900 : 900);
        Ball b = before;
        resolve(p, b);
        expect_struck(p, before, b, c.hit_x, c.hit_z, c.target, c.depth);
    }
}

TEST_F(Contact, WithoutAStrikeOnlyABallEndingInsideIsSetBack) {
    struct GlanceCase {
        const char* name;
        Player p;
        Ball in;
        Ball out;  // filled below from `in` with the listed changes
    };
    auto with = [](Ball b, auto change) {
        change(b);
        return b;
    };
    const Player p1 = body(1, -320, 320), p2 = body(2, -320, 320);
    const Player far = body(1, 2000000000, 2000000640);
    const Player airborne = body(1, -320, 320, 300, 716);
    const Ball behind1 = path({0, 200, -3300}, {0, 200, -3000}, 500);
    const Ball behind2 = path({0, 200, 3300}, {0, 200, 3000}, -500);
    const Ball top = path({0, 600, -3000}, {20, 300, -3000});
    const Ball still = path({0, 200, -3000}, {10, 210, -2990});
    const Ball beside = path({400, 200, -2700}, {400, 200, -2900});
    const Ball corner = path({250, 200, -3200}, {450, 200, -3000});
    const Ball side_in = path({-400, 200, -3000}, {-300, 200, -3000});
    const Ball long_side = path({-60000, 200, -3000}, {-300, 200, -3000});
    const Ball far_side = path({2147483000, 200, -3000}, {2000000600, 200, -3000});
    const Ball from_below = path({0, 200, -3000}, {0, 350, -3000});
    const Ball on_plane = path({0, 200, -2816}, {0, 200, -2900});
    GlanceCase cases[] = {
        {"from behind player 1: back face, not struck", p1, behind1,
         with(behind1, [](Ball& b) { b.y = -3136; b.vy = -500; b.hit_x = 0; b.hit_z = 200; })},
        {"from behind player 2: back face, not struck", p2, behind2,
         with(behind2, [](Ball& b) { b.y = 3136; b.vy = 500; b.hit_x = 0; b.hit_z = 200; })},
        {"in through the top", p1, top, with(top, [](Ball& b) { b.z = 416; b.vz = 222; b.hit_x = 12; })},
        {"inside at both ends", p1, still, still},
        {"past the face's side", p1, beside, with(beside, [](Ball& b) { b.hit_x = 400; b.hit_z = 200; })},
        {"through a corner, ending outside", p1, corner, corner},
        {"in through the x_min face", p1, side_in,
         with(side_in, [](Ball& b) { b.x = -320; b.vx = -111; b.hit_z = 200; })},
        // 59700 along x in one frame: (x_min - prev_x) << 16 leaves 32 bits.
        {"long path in through x_min", p1, long_side,
         with(long_side, [](Ball& b) { b.x = -320; b.vx = -111; b.hit_z = 200; })},
        {"far-off body, in through x_max", far, far_side,
         with(far_side, [](Ball& b) { b.x = 2000000640; b.vx = -111; b.hit_z = 200; })},
        {"up from below: no bottom face", airborne, from_below, from_below},
        {"starting on the face plane is no strike", p1, on_plane, on_plane},
    };
    for (GlanceCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Ball b = c.in;
        resolve(c.p, b);
        expect_ball_eq(c.out, b);
        EXPECT_EQ(7777, target_x);
        EXPECT_EQ(0, last_hitter);
    }
}

TEST_F(Contact, BothPlayersAreTestedInTheSameFrame) {
    Player players[2] = {body(1, -320, 320), body(2, -320, 320)};
    // Struck by player 1; player 2's test then leaves the return alone.
    Ball to_p1 = through_front_face(players[0], 0, 208);
    for (const Player& p : players) resolve(p, to_p1);
    EXPECT_EQ(1, last_hitter);
    EXPECT_EQ(-2816, to_p1.y);
    // Player 1's test lets a ball toward player 2 pass; player 2 strikes it.
    SetUp();
    Ball to_p2 = through_front_face(players[1], -320, 416);
    for (const Player& p : players) resolve(p, to_p2);
    EXPECT_EQ(2, last_hitter);
    EXPECT_EQ(2816, to_p2.y);
    EXPECT_EQ(-893, target_x);
}

}  // namespace
