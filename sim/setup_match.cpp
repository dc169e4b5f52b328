// Where a match starts: both boxes 640 wide at their ends of the court, the
// ball on player 2's end line.
#include <cstdlib>

#include "sim/sim.hpp"

static void setup_player(Player& p, uint8_t side, int32_t y_min, int32_t y_max,
                         uint8_t cpu_controlled) {
    p = Player{};
    p.side = side;
    p.x_min = -320;
    p.x_max = 320;
    p.z_min = 0;
    p.z_max = 512;
    p.y_min = y_min;
    p.y_max = y_max;
    p.face_colors[0] = 0x8460;
    p.face_colors[1] = 0xB5E1;
    p.face_colors[2] = 0xEFA2;
    p.cpu_controlled = cpu_controlled;
    p.cpu_jump_dist = 40;
    p.cpu_react_dist = 22;
}

void setup_match(MatchState& state) {
    setup_player(state.players[0], 1, -3136, -2816, 1);
    setup_player(state.players[1], 2, 2816, 3136, 0);
    // Player 1's draw comes first: the whole match's random sequence follows from it.
    state.players[0].cpu_contact_frac = static_cast<int32_t>(random() % 256);
    state.players[1].cpu_contact_frac = static_cast<int32_t>(random() % 256);

    Ball& b = state.ball;
    b.x = 0;
    b.z = 0;
    b.y = 2816;
    b.vx = b.vz = b.vy = 0;
    b.prev_x = b.prev_z = b.prev_y = 0;
    b.hit_x = b.hit_z = 0;
}
