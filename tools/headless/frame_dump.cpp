#include "tools/headless/frame_dump.hpp"

#include <png.h>

#include <cinttypes>
#include <cstdio>

#include "platform/screen.hpp"

bool write_framebuffer_png(const std::string& path, const uint16_t* framebuffer) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        perror(path.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, SCREEN_W, SCREEN_H, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Bit replication spreads each 5- or 6-bit field over the whole 8-bit range.
    static png_byte row[SCREEN_W * 3];
    for (int y = 0; y < SCREEN_H; ++y) {
        for (int x = 0; x < SCREEN_W; ++x) {
            uint16_t p = framebuffer[y * SCREEN_W + x];
            uint8_t r = static_cast<uint8_t>(p >> 11), g = static_cast<uint8_t>((p >> 5) & 63),
                    b = static_cast<uint8_t>(p & 31);
            row[x * 3 + 0] = static_cast<png_byte>((r << 3) | (r >> 2));
            row[x * 3 + 1] = static_cast<png_byte>((g << 2) | (g >> 4));
            row[x * 3 + 2] = static_cast<png_byte>((b << 3) | (b >> 2));
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return fclose(f) == 0;
}

void dump_frame(const std::string& dir, int64_t frame, const uint16_t* framebuffer) {
    char name[32];
    snprintf(name, sizeof name, "/frame_%06" PRId64 ".png", frame);
    write_framebuffer_png(dir + name, framebuffer);
}
