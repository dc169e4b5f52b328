// One frame of the rules, in the order that makes the game what it is: the
// computer's controls take effect in the same frame's body motion, and
// contact sees the bodies after they moved. Within each pair player 1 goes
// first.
#include "sim/cpu_opponent.hpp"
#include "sim/sim.hpp"

void apply_controls(MatchState& m, const PlayerControls controls[2]) {
    // Written for both players whether or not the computer drives them: the
    // computer runs later in the frame and sets its own.
    for (int i = 0; i < 2; ++i) {
        Player& p = m.players[i];
        p.crawl_plus = controls[i].crawl_plus;
        p.crawl_minus = controls[i].crawl_minus;
        p.jump = p.jump_button = controls[i].jump;
    }
}

void apply_toggles(MatchState& m, const uint8_t toggle[2], uint8_t toggled[2]) {
    for (int i = 0; i < 2; ++i) {
        toggled[i] = toggle[i] ? 1 : 0;
        if (toggle[i]) {
            Player& p = m.players[i];
            p.cpu_controlled = p.cpu_controlled ? 0 : 1;
        }
    }
    Player& p1 = m.players[0];
    Player& p2 = m.players[1];
    if ((p1.cpu_controlled != 0) == (p2.cpu_controlled != 0)) return;
    // One human against the computer may jump with either jump button.
    Player& cpu = p1.cpu_controlled ? p1 : p2;
    Player& human = p1.cpu_controlled ? p2 : p1;
    if (cpu.jump_button)
        human.jump = 1;
    else if (!p1.jump_button && !p2.jump_button)
        human.jump = 0;
}

FrameEvents play_frame(MatchState& m, const FrameInput& in, const BallisticsTable& table) {
    FrameEvents e{};
    if (in.controls_changed) apply_controls(m, in.controls);

    const int server = serve_when_due(m, in.now, table);
    if (server >= 0) {
        e.served = 1;
        e.server = static_cast<uint8_t>(server);
    }
    e.ground_bounce = fly_ball(m.ball, in.step);
    apply_toggles(m, in.cpu_toggle, e.cpu_toggled);
    for (int p = 0; p < 2; ++p)
        if (m.players[p].cpu_controlled) cpu_decide(m, p, in.step, in.now);
    // Taken before contact or a serve can change it: the computer compares
    // the two in the next frame to notice a new shot.
    m.prev_last_hitter = m.last_hitter;
    move_body(m.players[0], in.step, in.now);
    move_body(m.players[1], in.step, in.now);
    for (int p = 0; p < 2; ++p)
        if (resolve_contact(m, m.players[p], &e.strike[e.strikes], table)) ++e.strikes;
    e.wall_bounce = bounce_off_end_walls(m.ball);
    const PointOutcome point = decide_point(m, in.now);
    e.point_to = point.point_to;
    e.game_to = point.game_to;
    e.set_to = point.set_to;
    return e;
}
