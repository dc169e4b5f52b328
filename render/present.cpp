// Putting pixels on the 320 x 240 screen: the back buffer enlarged 2 x 2 into
// columns 10..309, and whole-screen pictures copied as they are.
#include <cstdint>
#include <cstring>
#include <memory>

#include "render/render.hpp"

// The framebuffer is written only, never read back: on the console it is
// device memory and reading it would be slow. Each back-buffer pixel is stored
// to both screen rows straight from the source so the loop stays a plain
// widening copy the compiler can vectorise. The first 144 pixels of a row are
// 18 blocks of 8, written out in full so no loop counter is kept; the last
// block of 8 ends at the row's end and overlaps the one before by two pixels,
// which are simply stored again with the same values, instead of a scalar tail
// of six. Its pixels are read before any is stored, so it needs no check that
// the two surfaces overlap.
//
// When the framebuffer starts on a 4-byte boundary so does every enlarged
// row (they begin 20 bytes in, 640 bytes apart), and the compiler may then
// store each pixel's two copies in a row as one 32-bit word, which is what a
// processor without vector units (the console's) does best.
namespace {

template <bool WordAligned>
inline uint16_t* row_start(uint16_t* p) {
    if constexpr (WordAligned) return std::assume_aligned<alignof(uint32_t)>(p);
    return p;
}

template <bool WordAligned>
void enlarge_rows(const uint16_t* screen16, uint16_t* framebuffer) {
    constexpr int SIDE = (SCREEN_W - 2 * BACK_W) / 2;   // 10 untouched columns each side
    constexpr int BLOCK = 8;
    constexpr int WHOLE = BACK_W / BLOCK * BLOCK;
    constexpr int LAST = BACK_W - BLOCK;
    static_assert(BACK_W >= BLOCK && SIDE * sizeof(uint16_t) % alignof(uint32_t) == 0 &&
                  SCREEN_W * sizeof(uint16_t) % alignof(uint32_t) == 0);
    for (int j = 0; j < BACK_H; ++j) {
        const uint16_t* src = screen16 + j * BACK_W;
        uint16_t* upper = row_start<WordAligned>(framebuffer + (2 * j) * SCREEN_W + SIDE);
        uint16_t* lower = row_start<WordAligned>(upper + SCREEN_W);
#pragma GCC unroll 18
        for (int i = 0; i < WHOLE; ++i) {
            const uint16_t p = src[i];
            upper[2 * i] = p;
            upper[2 * i + 1] = p;
            lower[2 * i] = p;
            lower[2 * i + 1] = p;
        }
        if constexpr (WHOLE != BACK_W) {
            uint16_t block[BLOCK];
            for (int k = 0; k < BLOCK; ++k) block[k] = src[LAST + k];
            for (int k = 0; k < BLOCK; ++k) {
                const int i = LAST + k;
                upper[2 * i] = block[k];
                upper[2 * i + 1] = block[k];
                lower[2 * i] = block[k];
                lower[2 * i + 1] = block[k];
            }
        }
    }
}

#if defined(__GNUC__) && defined(__arm__) && !defined(__thumb__)
#define TENNIS_STORE_MULTIPLE 1
// The console's processor writes four registers to four consecutive words
// with one store-multiple (STM), but the compiler emits it only for block
// copies, never for words it has just computed: a row of the loop above
// costs a store for every word of both screen rows. Here four pixels are
// doubled straight into r0..r3 and each screen row takes them with one STM,
// a quarter of the stores. The pixels are loaded before anything is stored,
// as above.
inline uint32_t twice(uint16_t p) { return p | uint32_t{p} << 16; }

inline void enlarge_four(const uint16_t* src, uint32_t*& upper, uint32_t*& lower) {
    register uint32_t a asm("r0") = twice(src[0]);
    register uint32_t b asm("r1") = twice(src[1]);
    register uint32_t c asm("r2") = twice(src[2]);
    register uint32_t d asm("r3") = twice(src[3]);
    asm volatile("stmia %0!, {%2, %3, %4, %5}\n\tstmia %1!, {%2, %3, %4, %5}"
                 : "+r"(upper), "+r"(lower)
                 : "r"(a), "r"(b), "r"(c), "r"(d)
                 : "memory");
}

// For a word-aligned framebuffer: 37 groups of four and the last two pixels.
void enlarge_rows_in_bursts(const uint16_t* screen16, uint16_t* framebuffer) {
    constexpr int SIDE = (SCREEN_W - 2 * BACK_W) / 2;
    constexpr int GROUPS = BACK_W / 4;
    static_assert(BACK_W - 4 * GROUPS == 2);
    for (int j = 0; j < BACK_H; ++j) {
        const uint16_t* src = screen16 + j * BACK_W;
        uint16_t* const row = framebuffer + (2 * j) * SCREEN_W + SIDE;
        uint32_t* upper = reinterpret_cast<uint32_t*>(row);
        uint32_t* lower = reinterpret_cast<uint32_t*>(row + SCREEN_W);
#pragma GCC unroll 37
        for (int g = 0; g < GROUPS; ++g) enlarge_four(src + 4 * g, upper, lower);
        const uint32_t last[2] = {twice(src[4 * GROUPS]), twice(src[4 * GROUPS + 1])};
        memcpy(std::assume_aligned<4>(upper), last, sizeof last);
        memcpy(std::assume_aligned<4>(lower), last, sizeof last);
    }
}
#endif

}  // namespace

void present_frame(const uint16_t* screen16, uint16_t* framebuffer) {
    if (reinterpret_cast<uintptr_t>(framebuffer) % alignof(uint32_t) == 0) {
#if defined(TENNIS_STORE_MULTIPLE)
        enlarge_rows_in_bursts(screen16, framebuffer);
#else
        enlarge_rows<true>(screen16, framebuffer);
#endif
    } else {
        enlarge_rows<false>(screen16, framebuffer);
    }
}

// Always exactly 320 x 240 words, whatever size the loader reported.
void show_fullscreen(const uint32_t* pixels, uint16_t* framebuffer) {
    if (pixels == nullptr) return;   // a picture that failed to load shows nothing
    for (int k = 0; k < SCREEN_W * SCREEN_H; ++k) framebuffer[k] = static_cast<uint16_t>(pixels[k] >> 16);
}
