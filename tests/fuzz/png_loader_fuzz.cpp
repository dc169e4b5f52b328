// Arbitrary bytes as a picture file, loaded in each of the six modes through
// the loader's own path: the bytes go into a file in memory that load_png
// opens by name like any picture.
//
// Almost every mutation of a chunk breaks its CRC, and the decoder then
// refuses the chunk before its contents are looked at; so each input is
// loaded once as it is and, when that differs, once more with the CRC of
// every whole chunk made right, which lets mutated headers, palettes and
// image data reach the conversion.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <zlib.h>

#include <vector>

#include "images/images.hpp"

// A header may claim up to 65535 x 65535 pixels (17 GB decoded) in a few
// bytes; the loader refuses anything past PNG_MAX_DECODED_BYTES (64 MiB)
// before it allocates. Below that, like a small machine, the run refuses any
// single allocation over 32 MB (the game's largest picture needs 300 kB), so
// that the loader's own path for a failed allocation is exercised too.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=32";
}

namespace {

int file_fd = -1;
std::string file_path;

// The bytes a load in `mode` must have given for a w x h picture.
size_t expected_bytes(uint16_t w, uint16_t h, uint8_t bits, uint8_t mode) {
    switch (mode) {
    case LOAD_RGBX_POW2:
    case LOAD_RGB565_POW2: return (size_t{h} << bits) * 4;
    case LOAD_MASK8: return size_t{w} * h;
    case LOAD_GRAY_ALPHA: return size_t{w} * h * 2;
    default: return size_t{w} * h * 4;
    }
}

uint32_t get_be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The input with the CRC of each chunk that lies wholly inside it recomputed;
// false when nothing changed.
bool fix_crcs(const uint8_t* data, size_t size, std::vector<uint8_t>& fixed) {
    fixed.assign(data, data + size);
    bool changed = false;
    size_t at = 8;
    while (at + 12 <= size) {
        const uint32_t length = get_be32(&fixed[at]);
        if (length > size - at - 12) break;
        const uint32_t crc = static_cast<uint32_t>(
            crc32(crc32(0, nullptr, 0), &fixed[at + 4], static_cast<uInt>(length + 4)));
        uint8_t* c = &fixed[at + 8 + length];
        if (get_be32(c) != crc) {
            c[0] = static_cast<uint8_t>(crc >> 24);
            c[1] = static_cast<uint8_t>(crc >> 16);
            c[2] = static_cast<uint8_t>(crc >> 8);
            c[3] = static_cast<uint8_t>(crc);
            changed = true;
        }
        at += 12 + size_t{length};
    }
    return changed;
}

void load_in_every_mode(const uint8_t* data, size_t size) {
    if (ftruncate(file_fd, 0) != 0 || (size && pwrite(file_fd, data, size, 0) != ssize_t(size)))
        abort();
    for (uint8_t mode = 0; mode <= LOAD_RGB565; ++mode) {
        uint16_t w = 0, h = 0;
        uint8_t bits = 0xEE;
        void* pixels = load_png(file_path.c_str(), &w, &h, &bits, mode);
        if (!pixels) continue;
        // width_bits is the bit length of the width, and the array is as
        // long as the mode says: its last byte must be there to read.
        if (bits > 16 || (bits == 0) != (w == 0) || (bits && (w >> (bits - 1)) != 1)) abort();
        const size_t n = expected_bytes(w, h, bits, mode);
        // Nothing past the cap is ever decoded.
        if (n > PNG_MAX_DECODED_BYTES) abort();
        if (n) {
            volatile uint8_t last = static_cast<const uint8_t*>(pixels)[n - 1];
            (void)last;
        }
        free(pixels);
    }
}

std::vector<uint8_t> fixed;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    file_fd = memfd_create("fuzz.png", 0);
    if (file_fd < 0) {
        perror("memfd_create");
        abort();
    }
    file_path = "/proc/self/fd/" + std::to_string(file_fd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    load_in_every_mode(data, size);
    if (fix_crcs(data, size, fixed)) load_in_every_mode(fixed.data(), fixed.size());
    return 0;
}
