// Not written yet.
#include "render/render.hpp"
void present_frame(const uint16_t*, uint16_t*) {}
void show_fullscreen(const uint32_t*, uint16_t*) {}
