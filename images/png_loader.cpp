// Decodes a PNG file with libpng into 8-bit RGBA-like rows, then converts the
// rows into the layout the caller asked for (see images.hpp).
#include "images/images.hpp"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Everything one load owns. It lives in load_png's frame and is only reached
// through a pointer inside the setjmp region, so a longjmp out of libpng finds
// the current values in memory rather than in clobbered registers.
struct Decode {
    const char* path = nullptr;
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    uint8_t* data = nullptr;      // decoded rows
    uint8_t** rows = nullptr;     // row pointer table
    size_t rowbytes = 0;
    uint16_t width = 0, height = 0;
};

void report(const char* message) { fwrite(message, 1, strlen(message), stderr); }

// Why a file of this kind is not read as a picture; null for a regular file.
const char* not_a_picture_file(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return nullptr;
    if (S_ISDIR(st.st_mode)) return "a folder, not a file";
    if (S_ISFIFO(st.st_mode)) return "not a regular file (a FIFO)";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "not a regular file (a device)";
    if (S_ISSOCK(st.st_mode)) return "not a regular file (a socket)";
    return "not a regular file";
}

// Opens a picture so that nothing can make the open or a read wait (a FIFO
// in a picture's place would hold start-up for ever), and takes only a
// regular file. A descriptor, or -1 with why not in *why.
int open_picture(const char* path, const char** why) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = strerror(errno);
        return -1;
    }
    struct stat st {};
    *why = fstat(fd, &st) != 0 ? strerror(errno) : not_a_picture_file(st);
    if (*why) {
        close(fd);
        return -1;
    }
    return fd;
}

// a × b, or false when the product does not fit in size_t.
bool mul_size(uint64_t a, uint64_t b, size_t* out) {
    if (a != 0 && b > UINT64_MAX / a) return false;
    uint64_t p = a * b;
    if (p > SIZE_MAX || p > static_cast<uint64_t>(PTRDIFF_MAX)) return false;
    *out = static_cast<size_t>(p);
    return true;
}

// Allocates or reports the failure the way an allocation failure is reported.
void* allocate(bool size_ok, size_t bytes, const char* failure_message) {
    void* p = size_ok ? malloc(bytes ? bytes : 1) : nullptr;
    if (!p) report(failure_message);
    return p;
}

uint8_t bit_length(uint16_t v) {
    uint8_t bits = 0;
    while (v) {
        ++bits;
        v = static_cast<uint16_t>(v >> 1);
    }
    return bits;
}

// Size of the output array for `mode`, or false when it does not fit.
bool output_bytes(uint16_t width, uint16_t height, uint8_t width_bits, uint8_t mode, size_t* out) {
    const uint64_t pow2_elements = static_cast<uint64_t>(height) << width_bits;
    const uint64_t elements = static_cast<uint64_t>(width) * height;
    switch (mode) {
    case LOAD_RGBX_POW2:
    case LOAD_RGB565_POW2: return mul_size(pow2_elements, 4, out);
    case LOAD_RGBX:
    case LOAD_RGB565: return mul_size(elements, 4, out);
    case LOAD_MASK8: return mul_size(elements, 1, out);
    default: return mul_size(elements, 2, out);
    }
}

// Whether a picture of the header's size stays within PNG_MAX_DECODED_BYTES
// in `mode`: the decoded rows, their pointer table and the output. Outside
// mode 3 a decoded pixel takes 4 bytes; mode 3 keeps 16-bit samples, up to 8.
bool size_allowed(uint32_t width, uint32_t height, uint8_t mode) {
    if (width > PNG_MAX_DECODED_BYTES || height > PNG_MAX_DECODED_BYTES) return false;
    const uint64_t pixel_bytes = mode == LOAD_GRAY_ALPHA ? 8 : 4;
    const uint64_t decoded = (width * pixel_bytes + sizeof(uint8_t*)) * height;   // below 2^56
    const uint16_t w = static_cast<uint16_t>(width & 0xFFFF), h = static_cast<uint16_t>(height & 0xFFFF);
    size_t output = 0;
    return decoded <= PNG_MAX_DECODED_BYTES && output_bytes(w, h, bit_length(w), mode, &output) &&
           output <= PNG_MAX_DECODED_BYTES;
}

// Bytes the conversion of `mode` reads from each decoded row of `width` pixels.
uint64_t bytes_read_per_row(uint16_t width, uint8_t mode) {
    return static_cast<uint64_t>(width) * (mode == LOAD_GRAY_ALPHA ? 2 : 4);
}

// Steps from the header to the decoded rows. Returns false on any failure,
// having reported it; the caller releases whatever `d` holds.
bool decode_rows(Decode* d, uint16_t* width_out, uint16_t* height_out, uint8_t mode) {
    if (setjmp(png_jmpbuf(d->png))) return false;

    png_init_io(d->png, d->file);
    png_set_sig_bytes(d->png, 8);
    // Text, profile and other variable-length metadata chunks play no part in
    // the pixels. Left to the decoder, each is buffered whole first, so a
    // few bytes claiming a 1 GB text chunk would cost a 1 GB allocation.
    static const png_byte unused_chunks[] = {
        'i', 'C', 'C', 'P', '\0', 's', 'P', 'L', 'T', '\0', 't', 'E', 'X', 't', '\0',
        'z', 'T', 'X', 't', '\0', 'i', 'T', 'X', 't', '\0', 'p', 'C', 'A', 'L', '\0',
        's', 'C', 'A', 'L', '\0', 'e', 'X', 'I', 'f', '\0',
    };
    png_set_keep_unknown_chunks(d->png, PNG_HANDLE_CHUNK_NEVER, unused_chunks,
                                static_cast<int>(sizeof unused_chunks / 5));
    png_read_info(d->png, d->info);

    png_uint_32 png_width = 0, png_height = 0;
    int bit_depth = 0, color_type = 0;
    png_get_IHDR(d->png, d->info, &png_width, &png_height, &bit_depth, &color_type, nullptr,
                 nullptr, nullptr);
    d->width = static_cast<uint16_t>(png_width & 0xFFFF);
    d->height = static_cast<uint16_t>(png_height & 0xFFFF);
    *width_out = d->width;
    *height_out = d->height;
    // Refused before anything is allocated: a few bytes of header may claim
    // gigabytes.
    if (!size_allowed(png_width, png_height, mode)) {
        fprintf(stderr, "%s: %" PRIu32 " x %" PRIu32 " pixels, more than a picture may take (%" PRIu64
                        " MiB decoded)\n",
                d->path, static_cast<uint32_t>(png_width), static_cast<uint32_t>(png_height),
                PNG_MAX_DECODED_BYTES >> 20);
        return false;
    }

    if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_expand(d->png);
    if (color_type == PNG_COLOR_TYPE_GRAY ||
        (color_type == PNG_COLOR_TYPE_GRAY_ALPHA && mode != LOAD_GRAY_ALPHA))
        png_set_gray_to_rgb(d->png);
    // Grey samples narrower than a byte would otherwise stay packed several to
    // a byte, and the conversion takes every pixel as whole bytes.
    if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(d->png);
    if (bit_depth == 16 && mode != LOAD_GRAY_ALPHA) png_set_strip_16(d->png);
    png_set_filler(d->png, 0xFF, PNG_FILLER_AFTER);
    // The seven passes of an interlaced file are merged into whole rows only
    // when this is on before the row size is settled.
    png_set_interlace_handling(d->png);
    png_read_update_info(d->png, d->info);
    d->rowbytes = png_get_rowbytes(d->png, d->info);

    // The conversion walks the rows as if they followed each other at
    // `width` pixels each; refuse a layout where that would leave the buffer.
    if (d->rowbytes < bytes_read_per_row(d->width, mode)) return false;

    // The decoder delivers every row of the file, while only `height` rows are
    // kept; rows past those (a file taller than 65535) all land in one spare
    // row that is thrown away.
    const bool spare_row = png_height > d->height;
    size_t data_bytes = 0, table_bytes = 0;
    const bool data_ok = mul_size(d->rowbytes, uint64_t{d->height} + (spare_row ? 1 : 0), &data_bytes);
    const bool table_ok = mul_size(png_height, sizeof(uint8_t*), &table_bytes);
    d->data = static_cast<uint8_t*>(allocate(data_ok, data_bytes, "malloc returned null on data\n"));
    d->rows = static_cast<uint8_t**>(
        allocate(table_ok, table_bytes, "malloc returned null on row_pointers\n"));
    if (!d->data || !d->rows) return false;

    for (png_uint_32 i = 0; i < png_height; ++i)
        d->rows[i] = d->data + static_cast<size_t>(i < d->height ? i : d->height) * d->rowbytes;
    png_read_image(d->png, d->rows);
    png_read_end(d->png, nullptr);
    return true;
}

void release_decoder(Decode* d) {
    free(d->rows);
    d->rows = nullptr;
    if (d->png) png_destroy_read_struct(&d->png, d->info ? &d->info : nullptr, nullptr);
    d->png = nullptr;
    d->info = nullptr;
    if (d->file) fclose(d->file);
    d->file = nullptr;
}

uint32_t pack_rgb565_word(const uint8_t* px) {
    return (static_cast<uint32_t>(px[0] >> 3) << 27) | (static_cast<uint32_t>(px[1] >> 2) << 21) |
           (static_cast<uint32_t>(px[2] >> 3) << 16);
}

// One loop for each layout rather than a choice at every pixel: start-up
// converts every picture, and on the console the choice, and a library call
// for each three-byte copy, cost more than the pixels themselves.
void convert(const uint8_t* data, uint16_t width, uint16_t height, uint8_t width_bits, uint8_t mode,
             void* out) {
    auto* bytes = static_cast<uint8_t*>(out);
    auto* words = static_cast<uint32_t*>(out);
    const size_t pixels = size_t{width} * height;
    const bool pow2 = mode == LOAD_RGBX_POW2 || mode == LOAD_RGB565_POW2;
    switch (mode) {
    case LOAD_RGBX_POW2:
    case LOAD_RGBX:
        for (size_t r = 0; r < height; ++r) {
            uint8_t* o = bytes + 4 * (pow2 ? r << width_bits : r * width);
            const uint8_t* px = data + 4 * r * width;
            for (size_t c = 0; c < width; ++c, o += 4, px += 4) {
                // The fourth byte of each pixel is left as it is.
                o[0] = px[0];
                o[1] = px[1];
                o[2] = px[2];
            }
        }
        break;
    case LOAD_MASK8:
        for (size_t i = 0; i < pixels; ++i) bytes[i] = data[4 * i];
        break;
    case LOAD_GRAY_ALPHA: memcpy(bytes, data, 2 * pixels); break;
    case LOAD_RGB565_POW2:
    case LOAD_RGB565:
        for (size_t r = 0; r < height; ++r) {
            uint32_t* o = words + (pow2 ? r << width_bits : r * width);
            const uint8_t* px = data + 4 * r * width;
            for (size_t c = 0; c < width; ++c, px += 4) o[c] = pack_rgb565_word(px);
        }
        break;
    }
}

}  // namespace

void* load_png(const char* path, uint16_t* width_out, uint16_t* height_out,
               uint8_t* width_bits_out, uint8_t mode) {
    if (mode > LOAD_RGB565) return nullptr;

    Decode d;
    d.path = path;
    const char* why = nullptr;
    const int fd = open_picture(path, &why);
    d.file = fd < 0 ? nullptr : fdopen(fd, "rb");
    if (!d.file) {
        if (fd >= 0) {
            why = strerror(errno);
            close(fd);
        }
        fprintf(stderr, "%s: %s\n", path, why);
        return nullptr;
    }
    png_byte signature[8] = {};
    if (fread(signature, 1, 8, d.file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        printf("File %s does not have a valid PNG signature.\n", path);
        fclose(d.file);
        return nullptr;
    }
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!d.png) {
        fclose(d.file);
        return nullptr;
    }
    d.info = png_create_info_struct(d.png);
    if (!d.info) {
        release_decoder(&d);
        return nullptr;
    }

    const bool decoded = decode_rows(&d, width_out, height_out, mode);
    release_decoder(&d);
    if (!decoded) {
        free(d.data);
        return nullptr;
    }

    const uint8_t width_bits = bit_length(d.width);
    *width_bits_out = width_bits;

    size_t bytes = 0;
    const bool size_ok = output_bytes(d.width, d.height, width_bits, mode, &bytes);
    void* out = allocate(size_ok, bytes, "malloc returned null on image\n");
    if (out) convert(d.data, d.width, d.height, width_bits, mode, out);
    free(d.data);
    return out;
}

const char* read_png_header(const char* path, uint32_t* width, uint32_t* height) {
    const char* why = nullptr;
    const int fd = open_picture(path, &why);
    if (fd < 0) return why;
    // The signature, then the first chunk's length and type and the header's
    // width and height.
    uint8_t head[24] = {};
    size_t got = 0;
    while (got < sizeof head) {
        const ssize_t n = read(fd, head + got, sizeof head - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    static const uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (got == 0) return "an empty file";
    if (got < 8 || memcmp(head, png_signature, 8) != 0) return "not a PNG file";
    if (got < sizeof head || memcmp(head + 12, "IHDR", 4) != 0) return "damaged or cut short, it cannot be decoded";
    auto be32 = [&](size_t at) {
        return uint32_t{head[at]} << 24 | uint32_t{head[at + 1]} << 16 | uint32_t{head[at + 2]} << 8 | head[at + 3];
    };
    *width = be32(16);
    *height = be32(20);
    return nullptr;
}

bool png_size_allowed(uint32_t width, uint32_t height, uint8_t mode) { return size_allowed(width, height, mode); }
