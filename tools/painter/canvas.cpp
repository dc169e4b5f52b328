/*
 * Paints pictures in memory as rows of RGB pixels and saves them as 8-bit PNG files. Drawing goes
 * through put, which drops pixels outside the canvas, so shapes may hang over an edge. Blending
 * reads a pixel, mixes it and puts it back. The three public writers share one encoder, which
 * differs only in the channels it stores for each pixel.
 */
#include "tools/painter/canvas.hpp"

#include <png.h>

#include <cstdio>

// Neither size may be negative: as size_t it would turn into a huge pixel count.
Canvas make_canvas(int w, int h, Rgb fill) {
    Canvas c;
    c.w = w;
    c.h = h;
    c.px.assign(static_cast<size_t>(w) * static_cast<size_t>(h), fill);
    return c;
}

bool inside(const Canvas& c, int x, int y) { return x >= 0 && y >= 0 && x < c.w && y < c.h; }

// Pixels lie row by row from the top: on a canvas 10 wide, (3, 2) is element 2 * 10 + 3 = 23.
void put(Canvas& c, int x, int y, Rgb colour) {
    if (inside(c, x, y)) c.px[static_cast<size_t>(y) * c.w + x] = colour;
}

// Outside the canvas reads as black, which a caller can't tell from a black pixel.
Rgb get(const Canvas& c, int x, int y) {
    if (!inside(c, x, y)) return Rgb{0, 0, 0};
    return c.px[static_cast<size_t>(y) * c.w + x];
}

void fill_rect(Canvas& c, int x, int y, int w, int h, Rgb colour) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) put(c, i, j, colour);
}

// The border is one pixel thick and lies within the w by h area, so both sizes need to be at least
// 1.
void frame_rect(Canvas& c, int x, int y, int w, int h, Rgb colour) {
    for (int i = x; i < x + w; ++i) {
        put(c, i, y, colour);
        put(c, i, y + h - 1, colour);
    }
    for (int j = y; j < y + h; ++j) {
        put(c, x, j, colour);
        put(c, x + w - 1, j, colour);
    }
}

// The amount counts in 256ths, from 0 (all a) to 256 (all b); beyond that a channel could wrap in
// the cast. Adding 128 rounds to nearest: 10 and 20 at 64 give 3328 >> 8 = 13.
Rgb mix(Rgb a, Rgb b, int amount) {
    auto ch = [amount](int p, int q) {
        return static_cast<uint8_t>((p * (256 - amount) + q * amount + 128) >> 8);
    };
    return Rgb{ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b)};
}

// Division drops the fraction and the result is held to 0..255: 200 * 3 / 2 = 300 becomes 255. The
// denominator must not be 0.
Rgb scale(Rgb a, int num, int den) {
    auto ch = [num, den](int p) {
        int v = p * num / den;
        return static_cast<uint8_t>(v > 255 ? 255 : (v < 0 ? 0 : v));
    };
    return Rgb{ch(a.r), ch(a.g), ch(a.b)};
}

void blend(Canvas& c, int x, int y, Rgb colour, int amount) {
    if (inside(c, x, y)) put(c, x, y, mix(get(c, x, y), colour, amount));
}

// With factor 3 at (10, 5), source pixel (2, 1) fills x 16 to 18 and y 8 to 10. The canvases must
// be distinct, or blocks would overwrite pixels still to be read.
void paste_enlarged(Canvas& dst, const Canvas& src, int left, int top, int factor) {
    for (int j = 0; j < src.h; ++j)
        for (int i = 0; i < src.w; ++i)
            fill_rect(dst, left + i * factor, top + j * factor, factor, factor, get(src, i, j));
}

namespace {

// The alpha canvas counts only when grey is false.
bool write_png(const std::string& path, const Canvas& c, bool grey, const Canvas* alpha = nullptr) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(f);
        std::fprintf(stderr, "cannot start a PNG writer for %s\n", path.c_str());
        return false;
    }
    const int channels = grey ? 1 : alpha ? 4 : 3;
    // Built before setjmp, so that a jump back from libpng skips no construction and the early
    // return still frees it.
    std::vector<png_byte> row(static_cast<size_t>(c.w) * channels);
    // An error in any libpng call below jumps back here, with libpng's default handler having
    // printed its message.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(c.w), static_cast<png_uint_32>(c.h), 8,
                 grey ? PNG_COLOR_TYPE_GRAY : alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The pictures are areas of flat colour: unfiltered rows pack smaller than
    // filtered ones, and the console decodes them at every start, where the
    // filter the library picks by itself costs more than the whole inflate.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < c.h; ++y) {
        for (int x = 0; x < c.w; ++x) {
            const Rgb p = get(c, x, y);
            if (grey) {
                row[x] = p.r;
            } else if (alpha) {
                row[4 * x] = p.r;
                row[4 * x + 1] = p.g;
                row[4 * x + 2] = p.b;
                // Opacity is the red channel of the alpha canvas; where that canvas is smaller
                // than the picture, get gives 0, fully transparent.
                row[4 * x + 3] = get(*alpha, x, y).r;
            } else {
                row[3 * x] = p.r;
                row[3 * x + 1] = p.g;
                row[3 * x + 2] = p.b;
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the last buffered bytes, so a full disk may show up only here.
    return std::fclose(f) == 0;
}

}  // namespace

bool write_rgb_png(const std::string& path, const Canvas& c) { return write_png(path, c, false); }
// Stores the red channel alone, so the canvas should hold equal channels.
bool write_grey_png(const std::string& path, const Canvas& c) { return write_png(path, c, true); }
bool write_rgba_png(const std::string& path, const Canvas& c, const Canvas& alpha) {
    return write_png(path, c, false, &alpha);
}
