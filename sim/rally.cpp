// The rally: a point is lost by the player past whose end line the ball
// flies; points, games and sets are counted by tennis rules; the next ball is
// served 2500 ms later.
#include <cstdio>

#include "sim/aiming.hpp"
#include "sim/sim.hpp"

namespace {

constexpr uint32_t SERVE_DELAY_MS = 2500;
constexpr int32_t SERVE_HEIGHT = 192;
constexpr int32_t SERVE_DEPTH = 32;
// games and sets are 8-bit and nothing ends a match; they stop at the top of
// their range instead of wrapping to a negative count, which the scoreboard
// would turn into a digit outside its ten pictures.
constexpr int8_t COUNTER_MAX = 127;

const char* const POINT_LABELS[5] = {"0", "15", "30", "40", "A"};

void add_one(int8_t& counter) {
    if (counter < COUNTER_MAX) counter = static_cast<int8_t>(counter + 1);
}

PointOutcome count_point(MatchState& s) {
    PointOutcome out{static_cast<uint8_t>(s.point_award), 0, 0};
    int w = s.point_award - 1, l = 1 - w;
    int8_t& pw = s.points[w];
    int8_t& pl = s.points[l];
    if (pw < 3) {
        pw = static_cast<int8_t>(pw + 1);
    } else if (pw == 3 && pl == 3) {
        pw = 4;                  // advantage
    } else if (pw == 3 && pl == 4) {
        pw = pl = 3;             // back to 40 all
    } else {                     // 40 against less than 40, or advantage
        add_one(s.games[w]);
        pw = pl = 0;
        out.game_to = out.point_to;
    }
    s.point_award = 0;
    if (s.games[w] > 5 && s.games[w] - s.games[l] > 1) {
        add_one(s.sets[w]);
        s.games[w] = s.games[l] = 0;
        out.set_to = out.point_to;
    }
    return out;
}

// A points value the scoreboard has no word for (never in play) prints as "?".
const char* point_label(int8_t points) {
    return points >= 0 && points < 5 ? POINT_LABELS[points] : "?";
}

// The serve itself. Apart from the test for it, which every frame makes: a
// frame without a serve then keeps the table it would be aimed from in no
// register of its own.
[[gnu::noinline]] int serve(MatchState& s, const BallisticsTable& table) {
    s.target_x = draw_random(s.random) % 1024 - 512;
    // Player 2 serves the first game of a set; the serve alternates by game.
    bool player1_serves = (s.games[0] + s.games[1]) % 2 != 0;
    const Player& server = s.players[player1_serves ? 0 : 1];
    // The sum is taken in 64 bits: a body may have crawled far enough across
    // the court for x_min + x_max to leave the 32-bit range.
    s.ball.x = static_cast<int32_t>((static_cast<int64_t>(server.x_min) + server.x_max) >> 1);
    s.ball.z = SERVE_HEIGHT;
    s.ball.y = player1_serves ? -END_LINE : END_LINE;
    s.lob_shot = aim_shot(s.ball, server, SERVE_DEPTH, s.target_x, table).lob;
    if (player1_serves) s.ball.vy = -s.ball.vy;
    s.point_time = 0;
    s.last_hitter = 0;
    return player1_serves ? 0 : 1;
}

}  // namespace

int serve_when_due(MatchState& s, uint32_t now, const BallisticsTable& table) {
    if (s.point_time == 0 || static_cast<int32_t>(now - s.point_time) <= static_cast<int32_t>(SERVE_DELAY_MS))
        return -1;
    return serve(s, table);
}

PointOutcome decide_point(MatchState& s, uint32_t now) {
    int32_t y = s.ball.y;
    if (s.point_time == 0 && (y > END_LINE || y < -END_LINE)) {
        s.point_time = now;
        s.point_award = y > 0 ? 1 : 2;
    }
    if (s.point_award != 0) return count_point(s);
    return PointOutcome{};
}

void format_score_line(const MatchState& s, char* out) {
    snprintf(out, SCORE_LINE_BYTES, "%s - %s\t%d - %d\t%d - %d\n", point_label(s.points[0]),
             point_label(s.points[1]), s.games[0], s.games[1], s.sets[0], s.sets[1]);
}
