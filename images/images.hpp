// The PNG loader: decodes one file into one of six in-memory layouts.
#pragma once
#include <cstdint>

enum : uint8_t {
    LOAD_RGBX_POW2 = 0,
    LOAD_RGBX = 1,
    LOAD_MASK8 = 2,
    LOAD_GRAY_ALPHA = 3,
    LOAD_RGB565_POW2 = 4,
    LOAD_RGB565 = 5,
};

// Returns the new pixel array (the caller frees it) or null. The sizes are
// written as soon as the header is read, width_bits only after decoding.
void* load_png(const char* path, uint16_t* width_out, uint16_t* height_out,
               uint8_t* width_bits_out, uint8_t mode);
