/*
 * Checks the score and the serve by driving decide_point and serve_when_due directly on one
 * MatchState. A test puts the ball past an end line and asks for a decision, which counts the
 * point, stores its time in point_time and gives the score line to compare. That time ties the two
 * halves together: while it is not 0 no further point counts, and the serve waits on it, then sets
 * it back to 0. Tests with a table of cases call SetUp again for each row, so no row sees what the
 * one before left behind.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/aiming.hpp"
#include "sim/sim.hpp"
#include "support/ballistics_once.hpp"

namespace {

class Rally : public testing::Test {
protected:
    // Runs once before the first test of the suite, since the serve tests hand test_table() to
    // serve_when_due and aim_shot.
    static void SetUpTestSuite() { ballistics_table_ready(); }
    void SetUp() override {
        s = MatchState{};
        for (int i = 0; i < 2; ++i) {
            Player& p = s.players[i];
            p.side = static_cast<uint8_t>(i + 1);
            p.z_max = 416;
            // The inner limits, -2816 and 2816, are the y values a serve starts from and also the
            // last ones at which no point is given.
            p.y_min = i == 0 ? -3136 : 2816;
            p.y_max = i == 0 ? -2816 : 3136;
        }
        // Off-centre bodies, so a serve shows whose centre it starts from.
        s.players[0].x_min = -2000, s.players[0].x_max = -1360;
        s.players[1].x_min = 1001, s.players[1].x_max = 1640;
        s.target_x = 0;
        // A serve stores 0 here, so a 7 still standing shows that none took place.
        s.last_hitter = 7;
    }

    // Ends the rally past one end line (winner 1 or 2) and runs the point
    // decision; returns the score line it gives.
    std::string point_to(int winner, uint32_t now = 1000) {
        // A point still pending would block the decision, so it is dropped first. Both 3000 and
        // -3000 lie past the end lines, and the point goes to the player at the opposite end.
        s.point_time = 0;
        s.ball.y = winner == 1 ? 3000 : -3000;
        return decide(now);
    }
    // The frame prints the score line whenever a point was counted.
    std::string decide(uint32_t now) {
        if (decide_point(s, now).point_to == 0) return "";
        char line[SCORE_LINE_BYTES];
        format_score_line(s, line);
        return line;
    }

    MatchState s;
};

// The list of lines may be shorter than winners, as only the last scores are compared. In the
// deuce row ten points are played and the five lines belong to points six to ten.
struct ScoreCase {
    const char* name;
    int8_t games[2], sets[2];
    const char* winners;              // one digit per point, 1 or 2
    std::vector<std::string> lines;   // the last lines printed, one per point
};

const ScoreCase kScoreCases[] = {
    {"first point to player 2", {0, 0}, {0, 0}, "2", {"0 - 15\t0 - 0\t0 - 0\n"}},
    {"a game to love", {0, 0}, {0, 0}, "1111",
     {"15 - 0\t0 - 0\t0 - 0\n", "30 - 0\t0 - 0\t0 - 0\n", "40 - 0\t0 - 0\t0 - 0\n",
      "0 - 0\t1 - 0\t0 - 0\n"}},
    {"deuce, advantage both ways, game", {0, 0}, {0, 0}, "1212121222",
     {"40 - 40\t0 - 0\t0 - 0\n", "A - 40\t0 - 0\t0 - 0\n", "40 - 40\t0 - 0\t0 - 0\n",
      "40 - A\t0 - 0\t0 - 0\n", "0 - 0\t0 - 1\t0 - 0\n"}},
    {"advantage converted", {0, 0}, {0, 0}, "22211111", {"A - 40\t0 - 0\t0 - 0\n", "0 - 0\t1 - 0\t0 - 0\n"}},
    {"40-30 is a game", {2, 3}, {0, 0}, "111221", {"40 - 30\t2 - 3\t0 - 0\n", "0 - 0\t3 - 3\t0 - 0\n"}},
    {"5-5 then 6-5 is no set", {5, 4}, {0, 0}, "22221111",
     {"0 - 0\t5 - 5\t0 - 0\n", "15 - 0\t5 - 5\t0 - 0\n", "30 - 0\t5 - 5\t0 - 0\n",
      "40 - 0\t5 - 5\t0 - 0\n", "0 - 0\t6 - 5\t0 - 0\n"}},
    {"7-5 is the set", {6, 5}, {0, 0}, "1111", {"0 - 0\t0 - 0\t1 - 0\n"}},
    {"6-4 is the set", {4, 5}, {2, 3}, "2222", {"0 - 0\t0 - 0\t2 - 4\n"}},
    {"only the point's winner can take the set", {7, 5}, {0, 0}, "2222", {"0 - 0\t7 - 6\t0 - 0\n"}},
    {"long set, 8-6", {7, 6}, {0, 0}, "1111", {"0 - 0\t0 - 0\t1 - 0\n"}},
    // Past 127 the counters stop instead of wrapping to a negative count.
    {"games stop at 127", {126, 126}, {0, 0}, "1111", {"0 - 0\t127 - 126\t0 - 0\n"}},
    {"127 games all stays 127", {127, 126}, {0, 0}, "22221111",
     {"0 - 0\t127 - 127\t0 - 0\n", "15 - 0\t127 - 127\t0 - 0\n", "30 - 0\t127 - 127\t0 - 0\n",
      "40 - 0\t127 - 127\t0 - 0\n", "0 - 0\t127 - 127\t0 - 0\n"}},
    {"sets stop at 127", {5, 0}, {127, 3}, "1111", {"0 - 0\t0 - 0\t127 - 3\n"}},
    {"below the top the sets count on", {0, 5}, {4, 126}, "2222", {"0 - 0\t0 - 0\t4 - 127\n"}},
};

TEST_F(Rally, CountsPointsGamesAndSetsAndPrintsEachScore) {
    for (const ScoreCase& c : kScoreCases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (int i = 0; i < 2; ++i) s.games[i] = c.games[i], s.sets[i] = c.sets[i];
        std::vector<std::string> printed;
        for (const char* w = c.winners; *w; ++w) printed.push_back(point_to(*w - '0'));
        ASSERT_GE(printed.size(), c.lines.size());
        std::vector<std::string> tail(printed.end() - static_cast<long>(c.lines.size()), printed.end());
        EXPECT_EQ(c.lines, tail);
        EXPECT_EQ(0, s.point_award);
    }
}

TEST_F(Rally, APointIsDecidedOnlyPastAnEndLine) {
    struct LineCase {
        int32_t y;
        int32_t award;  // who wins the point; 0 none
    } cases[] = {
        {2816, 0}, {-2816, 0}, {0, 0}, {2817, 1}, {-2817, 2},
        {5760, 1}, {-3840, 2},  // set onto an end wall this frame
        {INT32_MAX, 1}, {INT32_MIN, 2},
    };
    // The line itself still gives nothing: 2816 is no point and 2817 is one. The INT32 ends would
    // show a comparison that overflows.
    for (const LineCase& c : cases) {
        SCOPED_TRACE("y " + std::to_string(c.y));
        SetUp();
        s.ball.y = c.y;
        std::string out = decide(4321);
        EXPECT_EQ(c.award == 0 ? 0u : 4321u, s.point_time);
        EXPECT_EQ(c.award == 1 ? 1 : 0, s.points[0]);
        EXPECT_EQ(c.award == 2 ? 1 : 0, s.points[1]);
        EXPECT_EQ(c.award == 0 ? "" : c.award == 1 ? "15 - 0\t0 - 0\t0 - 0\n" : "0 - 15\t0 - 0\t0 - 0\n", out);
    }
}

TEST_F(Rally, NoSecondPointWhileOneIsPending) {
    point_to(2, 1000);
    // Past either line again, 500 ms after the point, the ball changes neither the score nor
    // point_time, so the serve is not put off.
    for (int32_t y : {3000, -3000, 2900}) {
        s.ball.y = y;
        EXPECT_EQ("", decide(1500));
    }
    EXPECT_EQ(1000u, s.point_time);
    EXPECT_EQ(0, s.points[0]);
    EXPECT_EQ(1, s.points[1]);
}

TEST_F(Rally, ServesInTheFirstFrameMoreThan2500msAfterThePoint) {
    struct DueCase {
        uint32_t point_time, now;
        bool serves;
    } cases[] = {
        {0, 100000, false},                // a rally is on
        {1000, 3500, false}, {1000, 3501, true},
        {0xFFFFFF00u, 0xFFFFFF00u + 2501u, true},  // across the clock's wrap
        {5000, 4000, false},               // a clock behind the point counts as not due
    };
    // 3501 - 1000 is 2501 and serves, 2500 does not. Across the wrap now is 2245, yet the 32-bit
    // difference is still 2501. In the last row that difference stands for -1000 and must not be
    // taken for a huge wait.
    for (const DueCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.point_time) + " -> " + std::to_string(c.now));
        SetUp();
        s.point_time = c.point_time;
        s.ball.y = 4000;
        serve_when_due(s, c.now, test_table());
        EXPECT_EQ(c.serves ? 0u : c.point_time, s.point_time);
        EXPECT_EQ(c.serves ? 2816 : 4000, s.ball.y);
        EXPECT_EQ(c.serves ? 0 : 7, s.last_hitter);
    }
}

TEST_F(Rally, TheServerAlternatesByGameAndStartsFromItsCentre) {
    struct ServeCase {
        const char* name;
        int8_t games[2], sets[2];
        int server;  // index
    } cases[] = {
        {"first game of the match", {0, 0}, {0, 0}, 1},
        {"second game", {1, 0}, {0, 0}, 0},
        {"third game", {1, 1}, {0, 0}, 1},
        {"5-4", {5, 4}, {0, 0}, 0},
        {"after a set", {0, 0}, {1, 0}, 1},
    };
    // An even number of games in the set gives the serve to index 1 and an odd number to index 0:
    // 5 + 4 = 9 gives 0. Sets do not count, as the last row shows.
    for (const ServeCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (int i = 0; i < 2; ++i) s.games[i] = c.games[i], s.sets[i] = c.sets[i];
        s.point_time = 1000;
        s.ball.vx = 5, s.ball.vz = 6, s.ball.vy = 7;
        Ball want = s.ball;
        const Player& server = s.players[c.server];
        want.x = (server.x_min + server.x_max) >> 1;
        want.z = 192;
        want.y = c.server == 0 ? -2816 : 2816;

        seed_random(s.random, 99);
        // Draws from a copy of the generator to foretell the value the serve will take; the same
        // seed is set again before the serve.
        MatchRandom draws = s.random;
        int32_t want_target = draw_random(draws) % 1024 - 512;
        aim_shot(want, server, 32, want_target, test_table());
        // The server at 2816 uses vy as aim_shot gives it, the one at -2816 plays the other way.
        if (c.server == 0) want.vy = -want.vy;

        seed_random(s.random, 99);
        serve_when_due(s, 3501, test_table());
        EXPECT_EQ(want_target, s.target_x);
        EXPECT_EQ(want.x, s.ball.x);
        EXPECT_EQ(want.z, s.ball.z);
        EXPECT_EQ(want.y, s.ball.y);
        EXPECT_EQ(want.vx, s.ball.vx);
        EXPECT_EQ(want.vz, s.ball.vz);
        EXPECT_EQ(want.vy, s.ball.vy);
        EXPECT_EQ(0u, s.point_time);
        EXPECT_EQ(0, s.last_hitter);
    }
    EXPECT_EQ(-1680, (s.players[0].x_min + s.players[0].x_max) >> 1);
    EXPECT_EQ(1320, (s.players[1].x_min + s.players[1].x_max) >> 1);  // 1320.5 rounds down
}

TEST_F(Rally, ServeAimsAcrossTheWholeRange) {
    // The ends of draw % 1024 - 512 are -512 and 511; the fixed seed makes the 4000 draws the same
    // in every run.
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    seed_random(s.random, 1);
    for (int i = 0; i < 4000; ++i) {
        // Each serve clears point_time, so without this only the first pass would serve.
        s.point_time = 1000;
        serve_when_due(s, 5000, test_table());
        lo = std::min(lo, s.target_x);
        hi = std::max(hi, s.target_x);
    }
    EXPECT_EQ(-512, lo);
    EXPECT_EQ(511, hi);
}

}  // namespace
