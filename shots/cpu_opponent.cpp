// The computer opponent: it does not predict the ball. For every new shot it
// draws which point of its body should meet the ball and how early it
// reacts, crawls until that point lines up with the aim of the shot, jumps
// for lobs and now and then at its end line, and walks back to the middle
// after a point. Both ends play by the same rules, mirrored along the court.
#include <cstdlib>

#include "shots/shots.hpp"

namespace {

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

}  // namespace

void cpu_decide(MatchState& s, int player, int32_t step, uint32_t now) {
    Player& p = s.players[player];
    const Ball& ball = s.ball;
    const bool first = player == 0;
    // Taken in 64 bits: a body may crawl far enough for x_min + x_max to
    // leave the 32-bit range.
    const int64_t sum_x = static_cast<int64_t>(p.x_min) + p.x_max;
    const int64_t c = sum_x >> 1;
    const int32_t g = first ? ball.y - p.y_max : p.y_min - ball.y;
    const bool at_end_line = first ? ball.y <= -2816 : ball.y >= 2816;
    const int32_t crawl_step = (3840 * step) >> 16;
    const uint8_t toward_me = first ? 2 : 1;
    const uint8_t away_from_me = first ? 1 : 2;

    // A new shot: a fresh plan. After a serve last_hitter is 0 and the ball's
    // direction names the server.
    if (prev_last_hitter != last_hitter || (prev_last_hitter == 0 && last_hitter == 0)) {
        p.cpu_contact_frac = static_cast<int32_t>(random() % 256);
        p.cpu_jump_dist = static_cast<int32_t>(random() % 32 + 30) * 64;
        p.cpu_react_dist = static_cast<int32_t>(random() % 12 + 16) * 64;
        p.cpu_seek_minus = c > target_x ? 1 : 0;
        p.cpu_hold = 0;
        if (ball.vy < 0) last_hitter = 2;
        else if (ball.vy > 0) last_hitter = 1;
    }

    // Where the chosen point of the body lies now; it stays within the box.
    p.center_x = static_cast<int32_t>(
        p.x_min + ((static_cast<int64_t>(p.cpu_contact_frac) * (static_cast<int64_t>(p.x_max) - p.x_min)) >> 8));

    if (last_hitter == away_from_me) {
        clear_controls(p);
    } else if (last_hitter == toward_me) {
        bool near = g < p.cpu_react_dist || (lob_shot == 1 && g < p.cpu_react_dist + p.cpu_jump_dist);
        if (p.cpu_seek_minus == 0 && p.center_x < target_x) {
            if (near) {
                crawl_toward_plus(p);
                // Stop while the trailing end catches up once the aim point,
                // in the trailing half, is less than one crawl step short.
                if (p.crawl_phase == 2 && p.cpu_contact_frac <= 127 && p.center_x > target_x - crawl_step)
                    p.cpu_hold = 1;
            } else {
                clear_controls(p);
            }
        } else if (p.cpu_seek_minus == 1 && p.center_x > target_x) {
            if (near) {
                crawl_toward_minus(p);
                if (p.crawl_phase == 1 && p.cpu_contact_frac > 128 && p.center_x < target_x + crawl_step)
                    p.cpu_hold = 1;
            } else {
                clear_controls(p);
            }
        } else {
            clear_controls(p);  // the aim point has reached or passed the target
        }
    }

    if (s.point_time == 0) p.cpu_home_side = c > 0 ? 1 : 0;

    if (s.point_time != 0 && static_cast<int32_t>(now - s.point_time) > 250) {
        p.cpu_hold = 0;
        if (p.cpu_home_side == 1) {
            if (c > 0) crawl_toward_minus(p);
            else clear_controls(p);
        } else {
            if (sum_x < 0) crawl_toward_plus(p);
            else clear_controls(p);
        }
    }

    if (lob_shot == 1 && s.point_time == 0 && g < p.cpu_jump_dist) p.jump = 1;

    if (s.point_time == 0 && at_end_line && random() % 256 <= 31) p.jump = 1;

    if (p.cpu_hold == 1) p.crawl_plus = p.crawl_minus = 0;
}
