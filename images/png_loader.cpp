// Not written yet.
#include "images/images.hpp"
void* load_png(const char*, uint16_t*, uint16_t*, uint8_t*, uint8_t) { return nullptr; }
