#include "tools/headless/frame_dump.hpp"

#include <png.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/output_file.hpp"
#include "platform/screen.hpp"
#include "shell/program_info.hpp"

namespace {

// The file being written, and the system's reason when a write failed. The
// library's own messages (such as "Write Error", with no file name) are not
// printed: the caller says what failed, and where.
struct PngOut {
    OutputFile* file;
    int error;
};

void write_bytes(png_structp png, png_bytep data, size_t n) {
    auto* out = static_cast<PngOut*>(png_get_io_ptr(png));
    if (!out->file->write(data, n)) {
        out->error = errno ? errno : EIO;
        png_error(png, "write");
    }
}

// Nothing is held back to flush: the file is pushed to the disk once whole.
void flush_bytes(png_structp) {}

[[noreturn]] void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quiet_warning(png_structp, png_const_charp) {}

// Encodes the picture into out->file; false when anything failed.
bool encode(PngOut* out, const uint16_t* framebuffer) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        if (out->error == 0) out->error = ENOMEM;
        return false;
    }
    png_set_write_fn(png, out, write_bytes, flush_bytes);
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
    return true;
}

}  // namespace

bool write_framebuffer_png(const std::string& path, const uint16_t* framebuffer, std::string& error) {
    OutputFile file;
    if (!file.open(path)) {
        error = strerror(errno);
        return false;
    }
    PngOut out{&file, 0};
    if (!encode(&out, framebuffer)) {
        error = strerror(out.error ? out.error : EIO);
        return false;
    }
    if (!file.commit()) {
        error = strerror(errno ? errno : EIO);
        return false;
    }
    return true;
}

bool dump_frame(const std::string& dir, int64_t frame, const uint16_t* framebuffer, std::string& error) {
    char name[32];
    snprintf(name, sizeof name, "/frame_%06" PRId64 ".png", frame);
    const std::string path = dir + name;
    std::string why;
    if (write_framebuffer_png(path, framebuffer, why)) return true;
    error = shown(path) + ": " + why;
    return false;
}
