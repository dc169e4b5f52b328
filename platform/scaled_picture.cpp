#include "platform/scaled_picture.hpp"

#include <cstddef>
#include <cstring>

#include "platform/screen.hpp"

namespace {

uint32_t pack(const WindowFormat& f, uint32_t r, uint32_t g, uint32_t b) {
    return (r >> f.r_loss) << f.r_shift | (g >> f.g_loss) << f.g_shift | (b >> f.b_loss) << f.b_shift;
}

// One framebuffer row widened scale times into one window row. The scale is
// a template argument where it is small, so that the inner copy unrolls.
template <typename Pixel, int32_t SCALE>
void widen_row(const uint16_t* src, int32_t cols, const ColourTables& t, uint8_t* out) {
    Pixel* dst = reinterpret_cast<Pixel*>(out);
    for (int32_t i = 0; i < cols; ++i) {
        const Pixel c = static_cast<Pixel>(window_colour(t, src[i]));
        for (int32_t k = 0; k < SCALE; ++k) *dst++ = c;
    }
}

template <typename Pixel>
void widen_row_any(const uint16_t* src, int32_t cols, const ColourTables& t, int32_t scale,
                   uint8_t* out) {
    switch (scale) {
        case 1: return widen_row<Pixel, 1>(src, cols, t, out);
        case 2: return widen_row<Pixel, 2>(src, cols, t, out);
        case 3: return widen_row<Pixel, 3>(src, cols, t, out);
        case 4: return widen_row<Pixel, 4>(src, cols, t, out);
        default: break;
    }
    Pixel* dst = reinterpret_cast<Pixel*>(out);
    for (int32_t i = 0; i < cols; ++i) {
        const Pixel c = static_cast<Pixel>(window_colour(t, src[i]));
        for (int32_t k = 0; k < scale; ++k) *dst++ = c;
    }
}

// Three bytes a pixel, lowest byte first, as SDL lays them out on a
// little-endian machine.
void widen_row_24(const uint16_t* src, int32_t cols, const ColourTables& t, int32_t scale,
                  uint8_t* dst) {
    for (int32_t i = 0; i < cols; ++i) {
        const uint32_t c = window_colour(t, src[i]);
        for (int32_t k = 0; k < scale; ++k) {
            *dst++ = static_cast<uint8_t>(c);
            *dst++ = static_cast<uint8_t>(c >> 8);
            *dst++ = static_cast<uint8_t>(c >> 16);
        }
    }
}

}  // namespace

void make_colour_tables(const WindowFormat& f, ColourTables& t) {
    for (uint32_t byte = 0; byte < 256; ++byte) {
        // Upper byte: red's 5 bits and green's top 3; lower byte: green's
        // bottom 3 bits and blue's 5.
        const uint32_t hi = byte << 8, lo = byte;
        t.high[byte] = pack(f, (hi >> 11) << 3, ((hi >> 5) & 63) << 2, 0);
        t.low[byte] = pack(f, 0, ((lo >> 5) & 63) << 2, (lo & 31) << 3) | f.opaque;
    }
}

int32_t largest_fitting_scale(int32_t w, int32_t h) {
    const int32_t by_w = w / SCREEN_W, by_h = h / SCREEN_H;
    const int32_t s = by_w < by_h ? by_w : by_h;
    return s < 1 ? 1 : s;
}

Placement place_picture(int32_t w, int32_t h) {
    const int32_t s = largest_fitting_scale(w, h);
    // Halves rounded down on both axes, so that an odd spare pixel goes to
    // the right or the bottom bar.
    return Placement{s, (w - SCREEN_W * s) / 2, (h - SCREEN_H * s) / 2};
}

WindowRect draw_scaled_part(const uint16_t* framebuffer, const ColourTables& tables,
                            int32_t bytes_per_pixel, const Placement& at, uint8_t* pixels,
                            int32_t pitch, int32_t w, int32_t h, const PictureRect& part) {
    const int32_t s = at.scale;
    // Only a picture at scale 1 can be larger than its window, so only whole
    // framebuffer pixels fall outside it.
    int32_t first_col = part.col, end_col = part.col + part.cols;
    int32_t first_row = part.row, end_row = part.row + part.rows;
    if (at.x < 0 && first_col < -at.x) first_col = -at.x;
    if (at.y < 0 && first_row < -at.y) first_row = -at.y;
    if (end_col > (w - at.x) / s) end_col = (w - at.x) / s;
    if (end_row > (h - at.y) / s) end_row = (h - at.y) / s;
    if (first_col >= end_col || first_row >= end_row) return WindowRect{0, 0, 0, 0};
    const int32_t cols = end_col - first_col;
    const WindowRect drawn{at.x + first_col * s, at.y + first_row * s, cols * s, (end_row - first_row) * s};
    const size_t row_bytes = static_cast<size_t>(drawn.w) * bytes_per_pixel;
    uint8_t* out = pixels + static_cast<ptrdiff_t>(drawn.y) * pitch + static_cast<ptrdiff_t>(drawn.x) * bytes_per_pixel;
    for (int32_t r = first_row; r < end_row; ++r) {
        const uint16_t* src = framebuffer + r * SCREEN_W + first_col;
        if (bytes_per_pixel == 4) widen_row_any<uint32_t>(src, cols, tables, s, out);
        else if (bytes_per_pixel == 2) widen_row_any<uint16_t>(src, cols, tables, s, out);
        else widen_row_24(src, cols, tables, s, out);
        // The other rows of the block are copies of the first.
        for (int32_t k = 1; k < s; ++k) memcpy(out + static_cast<ptrdiff_t>(k) * pitch, out, row_bytes);
        out += static_cast<ptrdiff_t>(s) * pitch;
    }
    return drawn;
}

WindowRect draw_scaled_picture(const uint16_t* framebuffer, const ColourTables& tables,
                               int32_t bytes_per_pixel, const Placement& at, uint8_t* pixels,
                               int32_t pitch, int32_t w, int32_t h) {
    return draw_scaled_part(framebuffer, tables, bytes_per_pixel, at, pixels, pitch, w, h,
                            PictureRect{0, 0, SCREEN_W, SCREEN_H});
}

int32_t changed_parts(const uint16_t* framebuffer, uint16_t* shown, PictureRect* parts, int32_t max) {
    if (max < 1) return 0;
    int32_t count = 0;
    bool open = false;            // the last part takes in the row above
    for (int32_t r = 0; r < SCREEN_H; ++r) {
        const uint16_t* now = framebuffer + r * SCREEN_W;
        uint16_t* was = shown + r * SCREEN_W;
        if (memcmp(now, was, SCREEN_W * sizeof(uint16_t)) == 0) {
            open = false;
            continue;
        }
        int32_t first = 0, last = SCREEN_W - 1;
        while (now[first] == was[first]) ++first;
        while (now[last] == was[last]) --last;
        memcpy(was + first, now + first, static_cast<size_t>(last - first + 1) * sizeof(uint16_t));
        if (!open && count == max) open = true;   // no part left: the last one reaches on
        if (!open) {
            parts[count++] = PictureRect{first, r, last - first + 1, 1};
            open = true;
            continue;
        }
        PictureRect& p = parts[count - 1];
        const int32_t end = p.col + p.cols > last + 1 ? p.col + p.cols : last + 1;
        if (first < p.col) p.col = first;
        p.cols = end - p.col;
        p.rows = r - p.row + 1;
    }
    return count;
}
