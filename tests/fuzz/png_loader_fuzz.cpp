// Arbitrary bytes as a picture file, loaded in each of the six modes through
// the loader's own path: the bytes go into a file in memory that load_png
// opens by name like any picture.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "images/images.hpp"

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
        if (n) {
            volatile uint8_t last = static_cast<const uint8_t*>(pixels)[n - 1];
            (void)last;
        }
        free(pixels);
    }
    return 0;
}
