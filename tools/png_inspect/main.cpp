// png-inspect FILE MODE: loads one picture the way the game does and prints
// its size and a hash of the elements the loader wrote, so two builds (or two
// implementations) of the loader can be compared file by file.
#include <unistd.h>

#include <cstdint>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "images/images.hpp"
#include "shell/program_info.hpp"

namespace {

struct Fnv1a {
    uint32_t h = 0x811c9dc5u;
    void add(uint8_t b) {
        h ^= b;
        h *= 0x01000193u;
    }
};

uint32_t hash_pixels(const void* pixels, uint16_t width, uint16_t height, uint8_t width_bits,
                     uint8_t mode) {
    const auto* bytes = static_cast<const uint8_t*>(pixels);
    const auto* words = static_cast<const uint32_t*>(pixels);
    const bool pow2 = mode == LOAD_RGBX_POW2 || mode == LOAD_RGB565_POW2;
    const size_t stride = pow2 ? size_t{1} << width_bits : width;
    Fnv1a f;
    for (size_t r = 0; r < height; ++r) {
        for (size_t c = 0; c < width; ++c) {
            const size_t e = r * stride + c;
            switch (mode) {
            case LOAD_RGBX_POW2:
            case LOAD_RGBX:
                for (int k = 0; k < 3; ++k) f.add(bytes[4 * e + k]);
                break;
            case LOAD_MASK8: f.add(bytes[e]); break;
            case LOAD_GRAY_ALPHA:
                f.add(bytes[2 * e]);
                f.add(bytes[2 * e + 1]);
                break;
            default:
                for (int k = 0; k < 4; ++k) f.add(static_cast<uint8_t>(words[e] >> (8 * k)));
                break;
            }
        }
    }
    return f.h;
}

const char USAGE[] =
    "usage: png-inspect FILE MODE\n"
    "Loads one picture the way the game does and prints its size and a hash of\n"
    "its pixels. MODE is the loader's layout, 0 to 5 (the game's pictures use 5,\n"
    "RGB565, and 2, an 8-bit mask). A file that cannot be loaded is said on\n"
    "standard error, with exit status 1.\n"
    "\n"
    "  --help       this text\n"
    "  --version    the game's version\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && answered_help_or_version(argv[1], "png-inspect", USAGE)) return 0;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-' && argv[i][1] != '\0') {
            fprintf(stderr, "png-inspect: unknown option \"%s\" (see png-inspect --help)\n",
                    shown(argv[i]).c_str());
            return 2;
        }
    }
    if (argc != 3 || strlen(argv[2]) != 1 || argv[2][0] < '0' || argv[2][0] > '5') {
        fprintf(stderr, "usage: png-inspect FILE MODE (MODE 0 to 5; see png-inspect --help)\n");
        return 2;
    }
    const auto mode = static_cast<uint8_t>(argv[2][0] - '0');
    uint16_t width = 0, height = 0;
    uint8_t width_bits = 0;
    // Standard output is for the result line alone: whatever the loader says
    // about a file it cannot load (it prints some of that on standard
    // output) goes to standard error.
    fflush(stdout);
    const int saved_stdout = dup(STDOUT_FILENO);
    if (saved_stdout >= 0) dup2(STDERR_FILENO, STDOUT_FILENO);
    void* pixels = load_png(argv[1], &width, &height, &width_bits, mode);
    fflush(stdout);
    if (saved_stdout >= 0) {
        dup2(saved_stdout, STDOUT_FILENO);
        close(saved_stdout);
    }
    if (!pixels) {
        fprintf(stderr, "png-inspect: %s: cannot be loaded\n", shown(argv[1]).c_str());
        return 1;
    }
    printf("width=%u height=%u width_bits=%u hash=%08" PRIx32 "\n", unsigned{width}, unsigned{height},
           unsigned{width_bits}, hash_pixels(pixels, width, height, width_bits, mode));
    free(pixels);
    return 0;
}
