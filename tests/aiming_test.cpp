/*
 * Checks shot aiming against a ballistics table prepared once for the whole suite. Expected values
 * come from hand-worked strikes and from a second 32-bit calculation, which applies only where the
 * strike's cell lies inside the table. The remaining tests go past that range: far-off positions,
 * cells where nothing clears the middle, and damaged entries. The aim across the court, the lob
 * flag and the table are shared at file level, so the fixture resets the first two before each
 * test, and a test that damages the table must restore it itself.
 */
#include <gtest/gtest.h>
#include <climits>
#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <vector>
#include "ballistics/table.hpp"
#include "ballistics/trajectory.hpp"
#include "shell/ballistics_cache.hpp"
#include "sim/aiming.hpp"
#include "sim/fixed.hpp"
#include "support/run_program.hpp"

namespace {

// The match's aim across the court and its lob flag, as the match holds
// them; aim() writes the flag as every caller of aiming does.
int32_t target_x = 0;
uint8_t lob_shot = 0;
// The suite's own table, which some tests damage and put back.
BallisticsTable* table = nullptr;

ShotPlan plan_for(const Ball& ball, const Player& striker, int32_t depth) {
    return plan_shot(ball, striker, depth, target_x, *table);
}

// Unlike plan_for, this changes the ball: its velocity is replaced, while its position stays.
void aim(Ball& ball, const Player& striker, int32_t depth) {
    lob_shot = aim_shot(ball, striker, depth, target_x, *table).lob;
}

Ball ball_at(int32_t x, int32_t z, int32_t y) {
    Ball b{};
    b.x = x;
    b.z = z;
    b.y = y;
    return b;
}

Player striker_in(uint8_t body_state, int32_t vz) {
    Player p{};
    p.side = 2;
    p.body_state = body_state;
    p.vz = vz;
    return p;
}

// Shot aiming written out with 32-bit values and nothing held in range: the
// rule as it stands, for strikes whose cell lies inside the table.
struct Reference {
    // When false, k and the three velocities below stay zero and must not be compared.
    bool in_table;
    uint8_t lob;
    int32_t i, j, k, distance, vx, vz, vy;
};

Reference reference_aim(const Ball& ball, const Player& striker, int32_t depth) {
    Reference r{};
    const int32_t x = ball.x, z = ball.z, y = ball.y;
    int32_t least;
    // A lob needs a body that is taking off or in the air, still rising, and a ball no higher than
    // 832.
    if ((striker.body_state == TAKE_OFF || striker.body_state == IN_AIR) && striker.vz > 0 && z <= 832) {
        r.lob = 1;
        r.i = 54;
        // A lob starts at entry 80 or steeper, so a strike depth of 20 still gives 80, while 100
        // gives 100.
        least = depth > 80 ? depth : 80;
    } else {
        r.lob = 0;
        // One row for each 64 of height, counted downward: height 0 is row 35, 416 is row 29, and
        // 2303 is row 0.
        r.i = 35 - (z >> 6);
        least = z > 832 ? 0 : depth;
    }
    // The way along the court to the opposite end line. From a ball on its own end line this is
    // 5632.
    const int32_t a = std::abs(y) + 2816;
    const int32_t dx = x - target_x;
    // Each square is divided by 64 to keep the sum small, and isqrt_x8 multiplies the 64 back in.
    // With a = 5632 and dx = 0, n is 495616 and the root comes out as 5632 again.
    const int32_t n = ((a * a) >> 6) + ((dx * dx) >> 6);
    const int32_t d = isqrt_x8(static_cast<uint32_t>(n));
    r.distance = d;
    // One column for each 32 of distance beyond 5632. The lob in KnownStrikes has distance 5729,
    // which is 97 over, so it falls in column 3. A shorter distance gives a negative column.
    r.j = ((d - 5632) << 6) >> 11;
    r.in_table = r.i >= 0 && r.i < 64 && r.j >= 0 && r.j < 32;
    if (!r.in_table) return r;
    // The larger of the two lower limits wins; from there k climbs until the ball's height plus
    // the entry's mid_height reaches 640.
    int32_t k = least > table->min_angle[r.i][r.j] ? least : table->min_angle[r.i][r.j];
    while (z + table->lut[r.i][r.j][k].mid_height < 640) ++k;
    r.k = k;
    // Entry k means a rise of 4k - 72 for every 256 travelled level: entry 45 rises 108, and entry
    // 18 is flat.
    const int32_t s = 4 * k - 72;
    const int32_t norm = slope_norm(s);
    const int32_t v = table->lut[r.i][r.j][k].speed;
    r.vz = (s * v) / norm;
    // Negative because a shot is aimed toward -y. It is then split by dx and a over d, so a ball
    // to the plus side of its target (dx above 0) gets a negative vx.
    const int32_t w = (-(v * 256)) / norm;
    r.vx = (w * dx) / d;
    r.vy = (w * a) / d;
    return r;
}

}  // namespace

class ShotAiming : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<TempDir>();
        // Read before the directory changes, since it is the way back once the table is ready.
        const std::string previous = get_current_dir_name_string();
        ASSERT_EQ(chdir(dir_->path.c_str()), 0);
        // Keeps whatever the preparation prints out of the test output.
        testing::internal::CaptureStdout();
        table_ = prepare_ballistics_table();
        table = table_.get();
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(chdir(previous.c_str()), 0);
    }
    static void TearDownTestSuite() {
        table = nullptr;
        table_.reset();
        dir_.reset();
    }
    void SetUp() override {
        // A failed ASSERT in the suite's set-up only leaves that function, so a missing table is
        // caught here, before a test follows the null pointer.
        ASSERT_TRUE(table_);
        target_x = 0;
        lob_shot = 0;
    }
    static std::string get_current_dir_name_string() {
        char buf[4096];
        return getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
    }
    static std::unique_ptr<TempDir> dir_;
    static std::unique_ptr<BallisticsTable> table_;
};
std::unique_ptr<TempDir> ShotAiming::dir_;
std::unique_ptr<BallisticsTable> ShotAiming::table_;

TEST_F(ShotAiming, KnownStrikes) {
    const struct {
        const char* what;
        int32_t x, z, y;
        uint8_t state;
        int32_t striker_vz, depth, target;
        uint8_t lob;
        // A distance of -1 means it is not checked here; j still depends on it.
        int32_t i, j, k, slope, norm, distance;
        int vx_sign;
    } cases[] = {
        {"opening ball", 0, 0, 2816, 0, 0, 32, 0, 0, 35, 0, 45, 108, 391, 5632, 0},
        {"serve at -300", 0, 192, 2816, 0, 0, 32, -300, 0, 32, 0, 42, 96, 387, 5639, -1},
        {"depth 70 sets the slope", 200, 416, -2816, 0, 0, 70, 500, 0, 29, 0, 70, 208, 425, 5639, 1},
        {"lob", 0, 600, -2900, 3, 500, 20, -400, 1, 54, 3, 80, 248, 440, -1, -1},
        {"high ball: ordinary, depth ignored", 0, 900, 2816, 3, 400, 100, 0, 0, 21, 0, 33, 60, 377,
         5632, 0},
        {"target straight ahead", 777, 0, 2816, 0, 0, 32, 777, 0, 35, 0, 45, 108, 391, 5632, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        target_x = c.target;
        // Starts the flag at the wrong value, so the check after aim() passes only if the flag was
        // written.
        lob_shot = 1 - c.lob;
        Ball ball = ball_at(c.x, c.z, c.y);
        const Player striker = striker_in(c.state, c.striker_vz);
        const ShotPlan plan = plan_for(ball, striker, c.depth);
        EXPECT_EQ(plan.lob, c.lob);
        EXPECT_EQ(plan.i, c.i);
        EXPECT_EQ(plan.j, c.j);
        EXPECT_EQ(plan.k, c.k);
        EXPECT_EQ(plan.slope, c.slope);
        EXPECT_EQ(plan.norm, c.norm);
        if (c.distance >= 0) { EXPECT_EQ(plan.distance, c.distance); }
        EXPECT_EQ(plan.speed, table->lut[c.i][c.j][c.k].speed);

        aim(ball, striker, c.depth);
        EXPECT_EQ(lob_shot, c.lob);
        EXPECT_EQ(ball.x, c.x);  // the position is left alone
        EXPECT_EQ(ball.z, c.z);
        EXPECT_EQ(ball.y, c.y);
        EXPECT_GT(ball.vz, 0);
        // Holds for balls at either end: aiming launches toward -y, and a serve by player 1 turns
        // vy round afterwards.
        EXPECT_LT(ball.vy, 0);
        if (c.vx_sign == 0) { EXPECT_EQ(ball.vx, 0); }
        if (c.vx_sign < 0) { EXPECT_LT(ball.vx, 0); }
        if (c.vx_sign > 0) { EXPECT_GT(ball.vx, 0); }
        const Reference r = reference_aim(ball_at(c.x, c.z, c.y), striker, c.depth);
        ASSERT_TRUE(r.in_table);
        EXPECT_EQ(ball.vx, r.vx);
        EXPECT_EQ(ball.vz, r.vz);
        EXPECT_EQ(ball.vy, r.vy);
    }
    // What made the depth-70 and high-ball cases interesting.
    EXPECT_EQ(table->min_angle[29][0], 40);
    // The high ball's own least is 0, so its k is this 33 and not its depth of 100. In the other
    // case depth 70 exceeds 40 and decides.
    EXPECT_EQ(table->min_angle[21][0], 33);
}

TEST_F(ShotAiming, OpeningBallVelocity) {
    Ball ball = ball_at(0, 0, 2816);
    aim(ball, striker_in(ON_GROUND, 0), 32);
    const int32_t v = table->lut[35][0][45].speed;
    EXPECT_EQ(ball.vz, (108 * v) / 391);
    EXPECT_EQ(ball.vy, (-(v * 256)) / 391);  // all of it along the court
    EXPECT_EQ(ball.vx, 0);
}

TEST_F(ShotAiming, EveryCallWritesLobShot) {
    Ball ball = ball_at(0, 600, -2900);
    aim(ball, striker_in(IN_AIR, 500), 20);
    EXPECT_EQ(lob_shot, 1);
    ball = ball_at(0, 192, 2816);  // then a serve
    aim(ball, striker_in(ON_GROUND, 0), 32);
    EXPECT_EQ(lob_shot, 0);
    // Rising, low, in state 1: a lob too; falling is not.
    ball = ball_at(0, 832, 2816);
    // Both limits at once: 832 is the greatest height for a lob and 1 the smallest rising speed.
    // The next two calls each break one condition, first the rise and then the body state.
    aim(ball, striker_in(TAKE_OFF, 1), 0);
    EXPECT_EQ(lob_shot, 1);
    aim(ball, striker_in(IN_AIR, 0), 0);
    EXPECT_EQ(lob_shot, 0);
    aim(ball, striker_in(LANDING, 500), 0);
    EXPECT_EQ(lob_shot, 0);
}

TEST_F(ShotAiming, InTableStrikesFollowThe32BitRule) {
    // A spread of strikes over the whole table, ordinary shots and lobs.
    uint32_t seed = 12345;
    auto next = [&seed](int32_t lo, int32_t hi) {
        // The low bits of such a generator repeat soonest, so the lowest eight are dropped. Both
        // lo and hi can be drawn.
        seed = seed * 1664525u + 1013904223u;
        return lo + static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(hi - lo + 1));
    };
    int compared = 0;
    for (int n = 0; n < 60000; ++n) {
        target_x = next(-512, 511);
        // Heights up to 2303 stay within rows 0 to 35, so only the column can put one of these
        // strikes outside the table.
        Ball ball = ball_at(next(-4000, 4000), next(0, 2303), next(-3900, 3900));
        const Player striker = striker_in(static_cast<uint8_t>(next(0, 4)), next(-300, 300));
        const int32_t depth = next(0, 145);
        const Reference r = reference_aim(ball, striker, depth);
        if (!r.in_table) continue;
        ++compared;
        const ShotPlan plan = plan_for(ball, striker, depth);
        ASSERT_EQ(plan.distance, r.distance);
        ASSERT_EQ(plan.k, r.k);
        aim(ball, striker, depth);
        ASSERT_EQ(lob_shot, r.lob);
        ASSERT_EQ(ball.vx, r.vx) << n;
        ASSERT_EQ(ball.vz, r.vz) << n;
        ASSERT_EQ(ball.vy, r.vy) << n;
        ASSERT_LE(ball.vy, 0);
    }
    // Guards against passing because nearly every strike was skipped as outside the table.
    EXPECT_GT(compared, 10000);
}

// Row and column are each held to the nearest edge. Height 2304 works out as row -1 and takes row
// 0, and -5000 works out as row 114 and takes 63.
TEST_F(ShotAiming, StrikesOutsideTheTableTakeTheNearestCell) {
    const struct {
        const char* what;
        int32_t x, z, y, target;
        int32_t i, j;
    } cases[] = {
        {"just above the highest row", 0, 2304, 2816, 0, 0, 0},
        {"far above", 0, 100000, 2816, 0, 0, 0},
        {"below the ground", 0, -5000, 2816, 0, 63, 0},
        {"ball near the middle of the court", 0, 0, 100, 0, 35, 0},
        {"100000 across from the target", 100000, 0, 2816, 0, 35, 31},
        {"100000 the other way", -50000, 0, -2816, 50000, 35, 31},
        {"as far across as 32 bits go", INT32_MAX, 0, INT32_MIN, INT32_MIN, 35, 31},
        {"and the other way", INT32_MIN, 416, INT32_MAX, INT32_MAX, 29, 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        target_x = c.target;
        Ball ball = ball_at(c.x, c.z, c.y);
        const ShotPlan plan = plan_for(ball, striker_in(ON_GROUND, 0), 32);
        EXPECT_EQ(plan.i, c.i);
        EXPECT_EQ(plan.j, c.j);
        EXPECT_GE(plan.k, table->min_angle[plan.i][plan.j]);
        aim(ball, striker_in(ON_GROUND, 0), 32);
        // A real launch toward the target point.
        EXPECT_LT(ball.vy, 0);
        EXPECT_LE(std::abs(ball.vx), 8200);
        EXPECT_LE(std::abs(ball.vz), 16100);
        // In 64 bits, because INT32_MAX minus INT32_MIN does not fit in 32.
        const int64_t dx = int64_t(c.x) - c.target;
        if (dx > 0) { EXPECT_LT(ball.vx, 0); }
        if (dx < 0) { EXPECT_GT(ball.vx, 0); }
    }
}

TEST_F(ShotAiming, DistanceIsTheExactRootFarAcross) {
    const struct { int32_t x, y, target; } cases[] = {
        {100000, 2816, 0}, {-1000000, 5000, 7}, {INT32_MAX, INT32_MIN, INT32_MIN},
        {INT32_MIN, 0, INT32_MAX}, {1 << 30, 1 << 30, -(1 << 30)},
    };
    for (const auto& c : cases) {
        target_x = c.target;
        const ShotPlan plan = plan_for(ball_at(c.x, 0, c.y), striker_in(ON_GROUND, 0), 0);
        const uint64_t a = static_cast<uint64_t>(plan.a);
        const uint64_t dx = static_cast<uint64_t>(plan.dx < 0 ? -plan.dx : plan.dx);
        // Here dx can reach 2^32 - 1, whose square only just fits in 64 unsigned bits.
        const uint64_t n = ((a * a) >> 6) + ((dx * dx) >> 6);
#ifdef __SIZEOF_INT128__
        const uint64_t d = static_cast<uint64_t>(plan.distance);
        // n can pass 2^58, so 64 times n needs more than 64 bits. The root is exact when d squared
        // does not exceed that product and (d + 1) squared does.
        const unsigned __int128 wide = static_cast<unsigned __int128>(n) * 64;
        EXPECT_LE(static_cast<unsigned __int128>(d) * d, wide) << c.x;
        EXPECT_GT(static_cast<unsigned __int128>(d + 1) * (d + 1), wide) << c.x;
#endif
        // Only the first case is small enough, with n = 156745616; there the wide and the 32-bit
        // roots must agree.
        if (n <= UINT32_MAX) {
            EXPECT_EQ(plan.distance, isqrt_x8(static_cast<uint32_t>(n)));
        }
    }
}

TEST_F(ShotAiming, MiddleClearanceWalk) {
    LutEntry* cell = table->lut[35][0];
    const std::vector<LutEntry> saved(cell, cell + LUT_SLOPES);
    // An entry that would not clear the middle is passed over.
    cell[45].mid_height = 639;
    Ball ball = ball_at(0, 0, 2816);
    // 0 + 639 falls one short of 640, so the walk moves on to 46. Raising the ball to 1 below
    // makes entry 45 just enough.
    EXPECT_EQ(plan_for(ball, striker_in(ON_GROUND, 0), 32).k, 46);
    // The clearance counts from the striking height.
    ball.z = 1;
    EXPECT_EQ(plan_for(ball, striker_in(ON_GROUND, 0), 32).k, 45);
    // A cell where nothing clears: the walk stops at the last entry.
    for (int k = 0; k < LUT_SLOPES; ++k) cell[k].mid_height = -30000;
    ball.z = 0;
    EXPECT_EQ(plan_for(ball, striker_in(ON_GROUND, 0), 32).k, 145);
    aim(ball, striker_in(ON_GROUND, 0), 32);
    EXPECT_LT(ball.vy, 0);
    // Later tests read the same table. The checks above are EXPECT and not ASSERT, so a failure
    // still reaches this line.
    std::copy(saved.begin(), saved.end(), cell);
}

TEST_F(ShotAiming, DamagedCellsDivideByNothingAndReadNothingOutside) {
    LutEntry* cell = table->lut[35][0];
    const std::vector<LutEntry> saved(cell, cell + LUT_SLOPES);
    const int16_t saved_min = table->min_angle[35][0];
    Ball ball = ball_at(0, 0, 2816);

    // Zero fill, as a short cache would leave it.
    std::fill(cell, cell + LUT_SLOPES, LutEntry{0, 0});
    table->min_angle[35][0] = 0;
    aim(ball, striker_in(ON_GROUND, 0), 32);
    EXPECT_LT(ball.vy, 0);
    EXPECT_EQ(ball.vx, 0);

    // Only one launchable entry, below the least slope: that one is taken.
    cell[20] = {5000, 700};
    // The depth asks for 32 or more, but the entries there have no speed, so the choice falls back
    // below the limit.
    EXPECT_EQ(plan_for(ball, striker_in(ON_GROUND, 0), 32).k, 20);
    EXPECT_EQ(plan_for(ball, striker_in(ON_GROUND, 0), 32).speed, 5000);

    // Speeds no build makes, and a min_angle out of range.
    for (int k = 0; k < LUT_SLOPES; ++k) cell[k] = {k % 2 ? INT32_MAX : INT32_MIN, 1000};
    // Values below and above the valid entries, out to the limits of the 16-bit field; k must
    // still land inside the cell.
    for (int m : {-5, 500, INT16_MIN, INT16_MAX}) {
        table->min_angle[35][0] = static_cast<int16_t>(m);
        const ShotPlan plan = plan_for(ball, striker_in(ON_GROUND, 0), 32);
        EXPECT_GE(plan.k, 0);
        EXPECT_LT(plan.k, LUT_SLOPES);
        aim(ball, striker_in(ON_GROUND, 0), 32);
        EXPECT_LT(ball.vy, 0);
    }

    std::copy(saved.begin(), saved.end(), cell);
    table->min_angle[35][0] = saved_min;
}
