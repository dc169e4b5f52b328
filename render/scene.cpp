// Not written yet.
#include "render/render.hpp"
void draw_player_box(uint16_t*, const Player&) {}
void draw_player_shadow(uint16_t*, const Player&) {}
void draw_ball_shadow(uint16_t*, const uint32_t*, const Ball&) {}
void draw_scene(MatchState&) {}
