// Rendering: the 150 x 120 back buffer, the isometric projection, the 2 x 2
// presentation on the 320 x 240 framebuffer, raster primitives, the scene.
#pragma once
#include <cstdint>
#include "shell/match_state.hpp"

constexpr int BACK_W = 150, BACK_H = 120;
constexpr int SCREEN_W = 320, SCREEN_H = 240;

// 64 world units are one back-buffer pixel; x and y are halved separately.
constexpr int32_t project_column(int32_t x, int32_t y) { return (y - x + 4768) >> 6; }
constexpr int32_t project_row(int32_t x, int32_t y, int32_t z) {
    return ((x >> 1) + (y >> 1) - z + 5280) >> 6;
}

void present_frame(const uint16_t* screen16, uint16_t* framebuffer);
void show_fullscreen(const uint32_t* pixels, uint16_t* framebuffer);

enum : uint8_t { BLIT_OPAQUE = 0, BLIT_ALPHA = 1 };
void blit_sprite(uint16_t* screen16, const uint32_t* sprite, uint16_t w, uint16_t h,
                 int16_t cx, int16_t cy, uint8_t mode);
void merge_alpha(uint32_t* sprite, const uint8_t* mask, uint16_t w, uint16_t h);
void draw_mask(uint16_t* screen16, const uint8_t* mask, uint16_t w, uint16_t h,
               int32_t left, int32_t top);
void draw_line(uint16_t* screen16, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
               uint16_t colour);

struct SpanTable {
    int32_t first_row;
    int32_t end_row;
    int32_t span_left[BACK_H];
    int32_t span_right[BACK_H];
};
extern SpanTable span_table;
void walk_edge(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void fill_quad(uint16_t* screen16, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
               int32_t x3, int32_t y3, int32_t x4, int32_t y4, uint16_t colour);
void shade_quad(uint16_t* screen16, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                int32_t x3, int32_t y3, int32_t x4, int32_t y4);
uint16_t darken(uint16_t colour);

void draw_player_box(uint16_t* screen16, const Player& player);
void draw_player_shadow(uint16_t* screen16, const Player& player);
void draw_ball_shadow(uint16_t* screen16, const uint32_t* background, const Ball& ball);
void draw_scene(MatchState& state);
