// A plain RGB picture the painter draws into, and the two ways it leaves the
// painter: as an 8-bit RGB PNG or, for masks, as an 8-bit grey PNG.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    uint8_t r, g, b;
};

struct Canvas {
    int w = 0, h = 0;
    std::vector<Rgb> px;          // row-major, no gap between rows
};

Canvas make_canvas(int w, int h, Rgb fill);
bool inside(const Canvas& c, int x, int y);
void put(Canvas& c, int x, int y, Rgb colour);
Rgb get(const Canvas& c, int x, int y);
void fill_rect(Canvas& c, int x, int y, int w, int h, Rgb colour);
void frame_rect(Canvas& c, int x, int y, int w, int h, Rgb colour);
// Mixes colour over what is there; amount 0 keeps the pixel, 256 replaces it.
void blend(Canvas& c, int x, int y, Rgb colour, int amount);
Rgb mix(Rgb a, Rgb b, int amount);
Rgb scale(Rgb a, int num, int den);
// Copies src into dst with each pixel grown to a factor x factor block.
void paste_enlarged(Canvas& dst, const Canvas& src, int left, int top, int factor);

// Writes the picture; false (with a message on stderr) when the file cannot be made.
bool write_rgb_png(const std::string& path, const Canvas& c);
// Writes the red channel as an 8-bit grey picture.
bool write_grey_png(const std::string& path, const Canvas& c);
// Writes the picture with its opacity taken from alpha's red channel.
bool write_rgba_png(const std::string& path, const Canvas& c, const Canvas& alpha);
