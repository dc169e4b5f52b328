// The console's 320 x 240 picture on a window of any size: enlarged by the
// largest whole factor that fits, centred, every framebuffer pixel a square
// block of window pixels in the window's own pixel format. Plain memory in,
// plain memory out: the desktop backend hands it the window's pixels.
#pragma once
#include <cstdint>

// A packed pixel format as a window has it: each 8-bit channel keeps its top
// (8 - loss) bits, shifted left by shift.
struct WindowFormat {
    int32_t bytes_per_pixel;      // 2, 3 or 4
    uint8_t r_loss, g_loss, b_loss;
    uint8_t r_shift, g_shift, b_shift;
    uint32_t opaque;              // bits set in every pixel (an alpha channel's)
};

// An RGB565 pixel in the window's format is the OR of one entry for its upper
// byte and one for its lower byte: shifting and masking a channel distribute
// over the bits it is made of, so the two halves never meet in one channel's
// rounding.
struct ColourTables {
    uint32_t high[256];
    uint32_t low[256];
};
void make_colour_tables(const WindowFormat& format, ColourTables& tables);
// The window's pixel for one RGB565 colour: 8-bit channels from the 5 and 6
// bits as the console's screen shows them (red << 3, green << 2, blue << 3).
inline uint32_t window_colour(const ColourTables& t, uint16_t rgb565) {
    return t.high[rgb565 >> 8] | t.low[rgb565 & 0xFF];
}

// Where the picture goes in a window of w x h pixels: scale window pixels per
// framebuffer pixel each way, the top left corner at (x, y). A window smaller
// than the picture shows its middle at scale 1 (x or y then negative).
struct Placement {
    int32_t scale;
    int32_t x, y;
};
Placement place_picture(int32_t w, int32_t h);

// The largest whole factor at which the picture fits in w x h (at least 1).
int32_t largest_fitting_scale(int32_t w, int32_t h);

// A rectangle of framebuffer pixels, and one of window pixels.
struct PictureRect {
    int32_t col, row, cols, rows;
};
struct WindowRect {
    int32_t x, y, w, h;           // w or h 0: nothing
};

// Draws part of the framebuffer (320 x 240, row stride 320) into a window of
// w x h pixels whose rows are pitch bytes apart, at the placement; returns
// the window's pixels it drew (those inside the window). The window's pixels
// outside the part are left as they are.
WindowRect draw_scaled_part(const uint16_t* framebuffer, const ColourTables& tables,
                            int32_t bytes_per_pixel, const Placement& at, uint8_t* pixels,
                            int32_t pitch, int32_t w, int32_t h, const PictureRect& part);
// The whole picture.
WindowRect draw_scaled_picture(const uint16_t* framebuffer, const ColourTables& tables,
                               int32_t bytes_per_pixel, const Placement& at, uint8_t* pixels,
                               int32_t pitch, int32_t w, int32_t h);

// What differs between the framebuffer and shown (a copy of the picture last
// drawn, brought up to date here): runs of changed rows, each with the
// columns that changed in any of its rows, at most max of them (the last
// then reaches over the rest). Returns how many.
int32_t changed_parts(const uint16_t* framebuffer, uint16_t* shown, PictureRect* parts, int32_t max);
