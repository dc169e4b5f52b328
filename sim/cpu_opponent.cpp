// The computer opponent: it does not predict the ball. For every new shot it
// draws which point of its body should meet the ball and how early it
// reacts, crawls until that point lines up with the aim of the shot, jumps
// for lobs and now and then at its end line, and walks back to the middle
// after a point. Both ends play by the same rules, mirrored along the court.
#include "sim/cpu_opponent.hpp"

#include "sim/physics.hpp"
#include "sim/random.hpp"

namespace {

// When a walk home begins after a point.
constexpr int32_t WALK_HOME_AFTER_MS = 250;

void clear_controls(Player& p) { p.crawl_plus = p.crawl_minus = p.jump = 0; }

void crawl_toward_plus(Player& p) {
    p.crawl_plus = 1;
    p.crawl_minus = 0;
    p.jump = 0;
}

void crawl_toward_minus(Player& p) {
    p.crawl_minus = 1;
    p.crawl_plus = 0;
    p.jump = 0;
}

// What one decision needs to know of where the player stands.
struct View {
    int64_t sum_x;                // x_min + x_max, in 64 bits: a body may crawl
    int64_t c;                    // far enough for the sum to leave 32 bits
    int32_t gap;                  // the ball's distance in front of the front face
    bool at_end_line;             // the ball is at or past this end's line
    int32_t crawl_step;           // how far one crawl step moves an end
    uint8_t toward_me, away_from_me;  // the last_hitter of shots toward and away
};

View view_of(const MatchState& s, int player, int32_t step) {
    const Player& p = s.players[player];
    const bool first = player == 0;
    View v;
    v.sum_x = static_cast<int64_t>(p.x_min) + p.x_max;
    v.c = v.sum_x >> 1;
    v.gap = first ? s.ball.y - p.y_max : p.y_min - s.ball.y;
    v.at_end_line = first ? s.ball.y <= -END_LINE : s.ball.y >= END_LINE;
    v.crawl_step = (CRAWL_SPEED * step) >> 16;
    v.toward_me = first ? 2 : 1;
    v.away_from_me = first ? 1 : 2;
    return v;
}

// A new shot: a fresh plan. After a serve last_hitter is 0 and the ball's
// direction names the server.
void plan_if_new_shot(MatchState& s, Player& p, const View& v) {
    if (s.prev_last_hitter == s.last_hitter && !(s.prev_last_hitter == 0 && s.last_hitter == 0))
        return;
    p.cpu_contact_frac = draw_random(s.random) % 256;
    p.cpu_jump_dist = (draw_random(s.random) % 32 + 30) * 64;
    p.cpu_react_dist = (draw_random(s.random) % 12 + 16) * 64;
    p.cpu_seek_minus = v.c > s.target_x ? 1 : 0;
    p.cpu_hold = 0;
    if (s.ball.vy < 0) s.last_hitter = 2;
    else if (s.ball.vy > 0) s.last_hitter = 1;
}

// Crawl while a shot comes this way until the chosen point of the body has
// reached the aim; wait while it goes the other way.
void chase(const MatchState& s, Player& p, const View& v) {
    if (s.last_hitter == v.away_from_me) {
        clear_controls(p);
        return;
    }
    if (s.last_hitter != v.toward_me) return;
    const bool near = v.gap < p.cpu_react_dist ||
                      (s.lob_shot == 1 && v.gap < p.cpu_react_dist + p.cpu_jump_dist);
    if (p.cpu_seek_minus == 0 && p.center_x < s.target_x) {
        if (!near) {
            clear_controls(p);
            return;
        }
        crawl_toward_plus(p);
        // Stop while the trailing end catches up once the aim point, in the
        // trailing half, is less than one crawl step short.
        if (p.crawl_phase == 2 && p.cpu_contact_frac <= 127 && p.center_x > s.target_x - v.crawl_step)
            p.cpu_hold = 1;
    } else if (p.cpu_seek_minus == 1 && p.center_x > s.target_x) {
        if (!near) {
            clear_controls(p);
            return;
        }
        crawl_toward_minus(p);
        if (p.crawl_phase == 1 && p.cpu_contact_frac > 128 && p.center_x < s.target_x + v.crawl_step)
            p.cpu_hold = 1;
    } else {
        clear_controls(p);  // the aim point has reached or passed the target
    }
}

// During a rally, remember which half the body is in; a moment after a point,
// crawl back to the middle from that side.
void walk_home(const MatchState& s, Player& p, const View& v, uint32_t now) {
    if (s.point_time == 0) p.cpu_home_side = v.c > 0 ? 1 : 0;
    if (s.point_time == 0 || static_cast<int32_t>(now - s.point_time) <= WALK_HOME_AFTER_MS) return;
    p.cpu_hold = 0;
    if (p.cpu_home_side == 1) {
        if (v.c > 0) crawl_toward_minus(p);
        else clear_controls(p);
    } else {
        if (v.sum_x < 0) crawl_toward_plus(p);
        else clear_controls(p);
    }
}

// Jump for a lob once it is close, and now and then with the ball at the end
// line. The second draw is made on every frame of a rally with the ball there.
void jumps(MatchState& s, Player& p, const View& v) {
    if (s.lob_shot == 1 && s.point_time == 0 && v.gap < p.cpu_jump_dist) p.jump = 1;
    if (s.point_time == 0 && v.at_end_line && draw_random(s.random) % 256 <= 31) p.jump = 1;
}

}  // namespace

void cpu_decide(MatchState& s, int player, int32_t step, uint32_t now) {
    Player& p = s.players[player];
    const View v = view_of(s, player, step);
    plan_if_new_shot(s, p, v);
    // Where the chosen point of the body lies now; it stays within the box.
    p.center_x = static_cast<int32_t>(
        p.x_min + ((static_cast<int64_t>(p.cpu_contact_frac) * (static_cast<int64_t>(p.x_max) - p.x_min)) >> 8));
    chase(s, p, v);
    walk_home(s, p, v, now);
    jumps(s, p, v);
    if (p.cpu_hold == 1) p.crawl_plus = p.crawl_minus = 0;
}
