// What leaves a frame besides pixels: its events, each from a frame set up
// to make it, and the events of whole recorded matches against what their
// traces show.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sim/sim.hpp"
#include "support/ballistics_once.hpp"
#include "support/headless_run.hpp"

namespace {

// The events as a short line, to compare with a table's words.
std::string describe(const FrameEvents& e) {
    std::string s;
    auto word = [&](const std::string& w) { s += (s.empty() ? "" : " ") + w; };
    if (e.served) word("serve:" + std::to_string(e.server + 1));
    for (int i = 0; i < e.strikes; ++i)
        word(std::string(e.strike[i].lob ? "lob:" : "strike:") + std::to_string(e.strike[i].player + 1));
    if (e.ground_bounce) word("ground");
    if (e.wall_bounce) word("wall");
    if (e.point_to) word("point:" + std::to_string(e.point_to));
    if (e.game_to) word("game:" + std::to_string(e.game_to));
    if (e.set_to) word("set:" + std::to_string(e.set_to));
    for (int i = 0; i < 2; ++i)
        if (e.cpu_toggled[i]) word("handed:" + std::to_string(i + 1));
    return s;
}

// Two humans standing still at their ends, the ball high over the middle and
// at rest, a rally on.
MatchState quiet_match() {
    MatchState m;
    setup_match(m, 1, test_table());
    m.players[0].cpu_controlled = 0;
    m.ball = Ball{};
    m.ball.z = 1000;
    return m;
}

// A ball that the frame's flight carries through a front face at height z.
void toward_face(MatchState& m, int player, int32_t z) {
    m.ball.z = z;
    m.ball.y = player == 0 ? -END_LINE + 300 : END_LINE - 300;
    m.ball.vy = player == 0 ? -50000 : 50000;
}

struct EventCase {
    const char* name;
    std::function<void(MatchState&, FrameInput&)> set_up;
    const char* events;
};

TEST(FrameEvents, EachEventFromAFrameThatMakesIt) {
    ASSERT_TRUE(ballistics_table_ready());
    const EventCase cases[] = {
        {"nothing happens", [](MatchState&, FrameInput&) {}, ""},
        {"serve of player 2 in the first game",
         [](MatchState& m, FrameInput& in) { m.point_time = 1000; in.now = 3501; }, "serve:2"},
        {"serve of player 1 in the second game",
         [](MatchState& m, FrameInput& in) {
             m.games[1] = 1;
             m.point_time = 1000;
             in.now = 3600;
         },
         "serve:1"},
        {"strike of player 1", [](MatchState& m, FrameInput&) { toward_face(m, 0, 200); }, "strike:1"},
        {"strike of player 2", [](MatchState& m, FrameInput&) { toward_face(m, 1, 200); }, "strike:2"},
        {"lob of player 2 on the way up in a jump",
         [](MatchState& m, FrameInput&) {
             Player& p = m.players[1];
             p.body_state = IN_AIR;
             p.z_min = 100;
             p.z_max = 516;
             p.vz = 3000;
             toward_face(m, 1, 300);
         },
         "lob:2"},
        {"ground bounce",
         [](MatchState& m, FrameInput&) {
             m.ball.z = 10;
             m.ball.vz = -2000;
         },
         "ground"},
        {"end wall behind player 2",
         [](MatchState& m, FrameInput&) {
             m.point_time = 1;   // a point already counted: only the wall is news
             m.ball.y = WALL_BEHIND_P2 - 10;
             m.ball.vy = 5000;
         },
         "wall"},
        {"point to player 1", [](MatchState& m, FrameInput&) { m.ball.y = END_LINE + 1; }, "point:1"},
        {"point to player 2", [](MatchState& m, FrameInput&) { m.ball.y = -END_LINE - 1; }, "point:2"},
        {"game to player 2",
         [](MatchState& m, FrameInput&) {
             m.points[1] = 3;
             m.ball.y = -END_LINE - 1;
         },
         "point:2 game:2"},
        {"set to player 1",
         [](MatchState& m, FrameInput&) {
             m.points[0] = 3;
             m.games[0] = 5;
             m.ball.y = END_LINE + 1;
         },
         "point:1 game:1 set:1"},
        {"both players handed over",
         [](MatchState&, FrameInput& in) { in.cpu_toggle[0] = in.cpu_toggle[1] = 1; },
         "handed:1 handed:2"},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        MatchState m = quiet_match();
        FrameInput in{};
        in.now = 1000;
        in.step = FRAME_STEP;
        c.set_up(m, in);
        EXPECT_EQ(describe(play_frame(m, in, test_table())), c.events);
    }
}

TEST(FrameEvents, AStrikeCarriesTheLaunchSpeedOfItsShot) {
    ASSERT_TRUE(ballistics_table_ready());
    MatchState m = quiet_match();
    toward_face(m, 1, 200);
    FrameInput in{};
    in.now = 1000;
    in.step = FRAME_STEP;
    const FrameEvents e = play_frame(m, in, test_table());
    ASSERT_EQ(e.strikes, 1);
    // The ball leaves at that speed: its horizontal and vertical parts are the
    // speed split by the slope's norm, so they are never larger than it.
    EXPECT_GE(e.strike[0].speed, LUT_LEAST_SPEED);
    EXPECT_LE(e.strike[0].speed, LUT_GREATEST_SPEED);
    EXPECT_LE(std::abs(m.ball.vy), e.strike[0].speed);
    EXPECT_EQ(m.last_hitter, 2);
}

// Strips the events key from a trace line, leaving the line as it is without
// --trace-events.
std::string without_events(const std::string& line) {
    const size_t at = line.find(",\"events\":");
    return at == std::string::npos ? line : line.substr(0, at) + "}";
}

uint32_t fnv(const std::string& bytes) {
    uint32_t h = 0x811c9dc5u;
    for (unsigned char c : bytes) h = (h ^ c) * 0x01000193u;
    return h;
}

// The events of a whole recorded match agree with its trace: every strike
// leaves its striker as last_hitter, last_hitter only passes from one side to
// the other by a strike or a serve, every serve ends a pending point, and
// every point is one printed score line. Without the events the trace is the
// recorded one.
TEST(FrameEvents, TheEventsOfARecordedMatchAgreeWithItsTrace) {
    const std::string script = read_file(std::string(TEST_SOURCE_DIR) + "/scenarios/both_computers.txt");
    HeadlessRun run = run_headless({"--seed", "20261221", "--jitter", "9", "--frames", "20000",
                                    "--trace-events"},
                                   script);
    ASSERT_EQ(run.result.exit_status, 0) << run.result.err;
    ASSERT_EQ(run.trace.size(), 20001u);
    int points = 0, strikes = 0, serves = 0;
    for (size_t f = 1; f < run.trace.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const Json& now = run.trace[f];
        const Json& before = run.trace[f - 1];
        const Json& e = now["events"];
        const size_t struck = e["strikes"].items.size();
        strikes += static_cast<int>(struck);
        if (struck) {
            EXPECT_EQ(now["last_hitter"].i(), e["strikes"][struck - 1]["player"].i() + 1);
        }
        const int64_t was = before["last_hitter"].i(), is = now["last_hitter"].i();
        // A serve hands the rally to the server, whom the computer reads off
        // the ball's flight in the same frame.
        if (was != 0 && is != 0 && was != is && !e["served"].i()) {
            EXPECT_NE(struck, 0u);
        }
        if (e["served"].i()) {
            ++serves;
            EXPECT_NE(before["point_time"].i(), 0);
            EXPECT_EQ(now["point_time"].i(), 0);
        }
        if (e["point_to"].i()) {
            ++points;
            EXPECT_EQ(before["point_time"].i(), 0);
            EXPECT_NE(now["point_time"].i(), 0);
        }
    }
    size_t lines = 0;
    for (char c : run.result.out) lines += c == '\n';
    // The first line is the ballistics table's message.
    EXPECT_EQ(points + 1, static_cast<int>(lines));
    EXPECT_GT(strikes, 100);
    EXPECT_GT(serves, 10);

    std::string plain;
    size_t start = 0;
    while (start < run.trace_text.size()) {
        const size_t end = run.trace_text.find('\n', start);
        plain += without_events(run.trace_text.substr(start, end - start)) + "\n";
        start = end + 1;
    }
    char hash[16];
    snprintf(hash, sizeof hash, "%08x\n", fnv(plain));
    EXPECT_EQ(hash, read_file(std::string(TEST_SOURCE_DIR) + "/expected/both_computers_jitter.trace_hash"));
}

}  // namespace
