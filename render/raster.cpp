// Not written yet.
#include "render/render.hpp"
SpanTable span_table;
void blit_sprite(uint16_t*, const uint32_t*, uint16_t, uint16_t, int16_t, int16_t, uint8_t) {}
void merge_alpha(uint32_t*, const uint8_t*, uint16_t, uint16_t) {}
void draw_mask(uint16_t*, const uint8_t*, uint16_t, uint16_t, int32_t, int32_t) {}
void draw_line(uint16_t*, int32_t, int32_t, int32_t, int32_t, uint16_t) {}
void walk_edge(int32_t, int32_t, int32_t, int32_t) {}
void fill_quad(uint16_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint16_t) {}
void shade_quad(uint16_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
uint16_t darken(uint16_t c) { return c; }
