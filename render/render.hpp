// Rendering: the 150 x 120 back buffer, the isometric projection, the 2 x 2
// presentation on the 320 x 240 framebuffer, raster primitives, the scene.
#pragma once
#include <cstdint>

#include "platform/screen.hpp"
#include "render/pictures.hpp"
#include "render/projection.hpp"
#include "sim/match_state.hpp"

constexpr int BACK_W = 150, BACK_H = 120;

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
// One frame of the match into the back buffer; reads the match and the pictures only.
void draw_scene(const MatchState& match, const Pictures& pictures, uint16_t* screen16);
// The court picture (loader mode 5) in the back buffer's own form, made once
// after loading so that each frame's court is one block copy (malloc'd, for
// Pictures::court16). Null for a picture that is not 150 x 120 or when no
// memory is left; the frame then copies the picture itself.
uint16_t* court_in_back_buffer_form(const uint32_t* background, uint16_t w, uint16_t h);
