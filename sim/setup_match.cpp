// Where a match starts: both boxes 640 wide at their ends of the court, the
// computer on player 1, and the opening ball leaving player 2's end line.
#include "sim/aiming.hpp"
#include "sim/sim.hpp"

namespace {

constexpr int32_t START_HALF_WIDTH = 320;
constexpr int32_t START_HEIGHT = 512;
constexpr int32_t OPENING_DEPTH = 32;

void setup_player(Player& p, uint8_t side, int32_t y_min, int32_t y_max, uint8_t cpu_controlled) {
    p = Player{};
    p.side = side;
    p.x_min = -START_HALF_WIDTH;
    p.x_max = START_HALF_WIDTH;
    p.z_min = 0;
    p.z_max = START_HEIGHT;
    p.y_min = y_min;
    p.y_max = y_max;
    p.face_colors[0] = 0x8460;
    p.face_colors[1] = 0xB5E1;
    p.face_colors[2] = 0xEFA2;
    p.cpu_controlled = cpu_controlled;
    p.cpu_jump_dist = 40;
    p.cpu_react_dist = 22;
}

}  // namespace

void setup_match(MatchState& m, uint32_t seed, const BallisticsTable& table) {
    m = MatchState{};
    seed_random(m.random, seed);
    setup_player(m.players[0], 1, -(END_LINE + BODY_DEPTH), -END_LINE, 1);
    setup_player(m.players[1], 2, END_LINE, END_LINE + BODY_DEPTH, 0);
    // Player 1's draw comes first: the whole match's random sequence follows from it.
    m.players[0].cpu_contact_frac = draw_random(m.random) % 256;
    m.players[1].cpu_contact_frac = draw_random(m.random) % 256;
    // The opening ball is player 2's shot from its end line: its velocity
    // already points toward player 1. No one has struck it (last_hitter 0),
    // so a computer sees a new shot.
    m.ball.y = END_LINE;
    m.target_x = 0;
    m.lob_shot = aim_shot(m.ball, m.players[1], OPENING_DEPTH, m.target_x, table).lob;
}
