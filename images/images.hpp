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

// No picture is decoded whose rows (with their pointer table) or whose
// output would take more than this; the game's largest takes 300 KiB. A few
// bytes of header can claim 65535 x 65535 pixels, some 17 GB.
constexpr uint64_t PNG_MAX_DECODED_BYTES = uint64_t{64} << 20;

// Returns the new pixel array (the caller frees it) or null. The sizes are
// written as soon as the header is read, width_bits only after decoding.
// Only a regular file is read, and the file is opened so that a FIFO or a
// device in its place cannot make it wait.
void* load_png(const char* path, uint16_t* width_out, uint16_t* height_out,
               uint8_t* width_bits_out, uint8_t mode);

// What the file says of a picture before anything is decoded: the header's
// width and height, whole (not cut to 16 bits). Null when the file begins
// like a PNG with its header; otherwise why not, in a few words ("an empty
// file", "not a PNG file", the system's error text, ...). Prints nothing.
const char* read_png_header(const char* path, uint32_t* width, uint32_t* height);

// Whether load_png in `mode` takes a picture of this header size, as far as
// PNG_MAX_DECODED_BYTES goes.
bool png_size_allowed(uint32_t width, uint32_t height, uint8_t mode);
