// The two whole-buffer copies take different paths by where their surfaces
// lie in memory and how much of a picture is visible: every path must give
// the pixels of the plain per-pixel rule.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/render.hpp"

namespace {

uint16_t pattern(int k) { return static_cast<uint16_t>(k * 40503u + 7); }

// The enlargement as the rule states it, pixel by pixel.
std::vector<uint16_t> enlarged(const std::vector<uint16_t>& back, uint16_t side_fill) {
    std::vector<uint16_t> fb(SCREEN_W * SCREEN_H, side_fill);
    for (int j = 0; j < BACK_H; ++j)
        for (int i = 0; i < BACK_W; ++i)
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    fb[(2 * j + dy) * SCREEN_W + 10 + 2 * i + dx] = back[j * BACK_W + i];
    return fb;
}

// A framebuffer that starts on a word boundary and one that starts half-way
// into a word (a surface a backend might hand over): the same screen.
TEST(CopyPaths, PresentationOnWordAlignedAndUnalignedFramebuffers) {
    std::vector<uint16_t> back(BACK_W * BACK_H);
    for (size_t k = 0; k < back.size(); ++k) back[k] = pattern(static_cast<int>(k));
    const std::vector<uint16_t> want = enlarged(back, 0x5A5A);
    std::vector<uint32_t> storage(SCREEN_W * SCREEN_H / 2 + 2);   // word aligned
    for (int offset = 0; offset < 2; ++offset) {
        uint16_t* fb = reinterpret_cast<uint16_t*>(storage.data()) + offset;
        std::fill(fb, fb + SCREEN_W * SCREEN_H, uint16_t{0x5A5A});
        present_frame(back.data(), fb);
        EXPECT_EQ(std::vector<uint16_t>(fb, fb + SCREEN_W * SCREEN_H), want) << "offset " << offset;
    }
}

// Opaque pictures of odd and even widths, whole, clipped on either side and
// as wide as the buffer, against the rule: each visible pixel is the upper
// half of its word.
TEST(CopyPaths, OpaqueBlitsOfEveryShapeTakeTheUpperHalves) {
    struct Case {
        uint16_t w, h;
        int16_t cx, cy;
    };
    const Case cases[] = {
        {150, 120, 75, 60},   // the court: one run over the whole buffer
        {150, 120, 74, 60},   // as wide, one column off: clipped rows
        {150, 120, 75, 0},    // as wide, upper half off the buffer
        {1, 1, 10, 10},      {2, 3, 10, 10},   {3, 2, 11, 10},   {63, 5, 40, 9},
        {64, 5, 41, 9},      {65, 5, 40, 100}, {129, 7, 70, 50}, {200, 9, 75, 20},
        {40, 40, 0, 0},      {40, 40, 149, 119},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> sprite(static_cast<size_t>(c.w) * c.h);
        for (size_t k = 0; k < sprite.size(); ++k)
            sprite[k] = static_cast<uint32_t>(pattern(static_cast<int>(k))) << 16 | (k & 0xFFFF);
        std::vector<uint16_t> want(BACK_W * BACK_H, 0x1234), got = want;
        const int left = c.cx - (c.w >> 1), top = c.cy - (c.h >> 1);
        for (int j = 0; j < c.h; ++j)
            for (int i = 0; i < c.w; ++i) {
                const int col = left + i, row = top + j;
                if (col >= 0 && col < BACK_W && row >= 0 && row < BACK_H)
                    want[row * BACK_W + col] = static_cast<uint16_t>(sprite[j * c.w + i] >> 16);
            }
        blit_sprite(got.data(), sprite.data(), c.w, c.h, c.cx, c.cy, BLIT_OPAQUE);
        EXPECT_EQ(got, want) << c.w << " x " << c.h << " at " << c.cx << ", " << c.cy;
    }
}

}  // namespace
