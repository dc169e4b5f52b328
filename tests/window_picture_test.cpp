// The console's picture on a window of any size (platform/scaled_picture):
// the colour tables against each channel packed on its own, the drawing
// against the plain per-pixel rule (window pixel to framebuffer pixel by
// division), and drawing only what changed against drawing everything.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/scaled_picture.hpp"
#include "platform/screen.hpp"

namespace {

struct Format {
    const char* name;
    WindowFormat f;
};

// The formats SDL hands a window on the usual displays.
const Format FORMATS[] = {
    {"xrgb8888", {4, 0, 0, 0, 16, 8, 0, 0}},
    {"xbgr8888", {4, 0, 0, 0, 0, 8, 16, 0}},
    {"argb8888", {4, 0, 0, 0, 16, 8, 0, 0xFF000000u}},
    {"rgb888", {3, 0, 0, 0, 16, 8, 0, 0}},
    {"rgb565", {2, 3, 2, 3, 11, 5, 0, 0}},
    {"xrgb1555", {2, 3, 3, 3, 10, 5, 0, 0}},
};

uint32_t packed(const WindowFormat& f, uint16_t p) {
    const uint32_t r = (p >> 11) << 3, g = ((p >> 5) & 63) << 2, b = (p & 31) << 3;
    return (r >> f.r_loss) << f.r_shift | (g >> f.g_loss) << f.g_shift | (b >> f.b_loss) << f.b_shift | f.opaque;
}

TEST(WindowPicture, ColourTablesGiveEachColourAsItsChannelsPackedOneByOne) {
    for (const Format& fmt : FORMATS) {
        SCOPED_TRACE(fmt.name);
        ColourTables t;
        make_colour_tables(fmt.f, t);
        int wrong = 0;
        for (uint32_t p = 0; p < 65536; ++p)
            wrong += window_colour(t, static_cast<uint16_t>(p)) != packed(fmt.f, static_cast<uint16_t>(p));
        EXPECT_EQ(wrong, 0);
        // Black stays black, whatever the format.
        EXPECT_EQ(window_colour(t, 0x0000), fmt.f.opaque);
    }
}

std::vector<uint16_t> noise_picture(uint32_t seed) {
    std::vector<uint16_t> fb(SCREEN_PIXELS);
    for (uint16_t& p : fb) {
        seed = seed * 1103515245u + 12345u;
        p = static_cast<uint16_t>(seed >> 16);
    }
    return fb;
}

uint32_t pixel_at(const std::vector<uint8_t>& win, int32_t pitch, int32_t bytes, int32_t x, int32_t y) {
    uint32_t v = 0;
    memcpy(&v, win.data() + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * bytes, static_cast<size_t>(bytes));
    return v;
}

constexpr uint8_t UNTOUCHED = 0xA5;   // what the window held before the picture

struct Size {
    int32_t w, h;
    int32_t scale, x, y;          // where the picture must go
};

// Windows of their own size at each scale, odd sizes (the spare pixel goes
// right and down), sizes limited by one side, and windows smaller than the
// picture (its middle shows).
const Size SIZES[] = {
    {320, 240, 1, 0, 0},     {640, 480, 2, 0, 0},     {1280, 960, 4, 0, 0},
    {1001, 777, 3, 20, 28},  {1920, 1080, 4, 320, 60}, {2000, 2160, 6, 40, 360},
    {1001, 500, 2, 180, 10}, {500, 1001, 1, 90, 380}, {300, 200, 1, -10, -20},
    {321, 241, 1, 0, 0},     {5, 3, 1, -157, -118},
};

TEST(WindowPicture, ThePictureAtTheLargestWholeFactorCentredAsThePlainRuleDrawsIt) {
    const std::vector<uint16_t> fb = noise_picture(7);
    for (const Format& fmt : FORMATS) {
        ColourTables t;
        make_colour_tables(fmt.f, t);
        const int32_t bytes = fmt.f.bytes_per_pixel;
        for (const Size& size : SIZES) {
            SCOPED_TRACE(std::string(fmt.name) + " " + std::to_string(size.w) + "x" + std::to_string(size.h));
            const Placement at = place_picture(size.w, size.h);
            ASSERT_EQ(at.scale, size.scale);
            ASSERT_EQ(at.x, size.x);
            ASSERT_EQ(at.y, size.y);
            // Rows padded as a window's often are.
            const int32_t pitch = size.w * bytes + 12;
            std::vector<uint8_t> win(static_cast<size_t>(pitch) * size.h, UNTOUCHED);
            const WindowRect drawn = draw_scaled_picture(fb.data(), t, bytes, at, win.data(), pitch, size.w, size.h);
            int wrong = 0;
            const uint32_t untouched = pixel_at(std::vector<uint8_t>(4, UNTOUCHED), 4, bytes, 0, 0);
            for (int32_t y = 0; y < size.h; ++y)
                for (int32_t x = 0; x < size.w; ++x) {
                    const int32_t col = (x - at.x) / at.scale, row = (y - at.y) / at.scale;
                    const bool in = x >= at.x && y >= at.y && col < SCREEN_W && row < SCREEN_H;
                    const uint32_t want = in ? packed(fmt.f, fb[row * SCREEN_W + col]) : untouched;
                    wrong += pixel_at(win, pitch, bytes, x, y) != want;
                }
            EXPECT_EQ(wrong, 0);
            // Nothing past the end of a row is written.
            for (int32_t y = 0; y < size.h; ++y)
                for (int32_t k = size.w * bytes; k < pitch; ++k)
                    ASSERT_EQ(win[static_cast<size_t>(y) * pitch + k], UNTOUCHED);
            // The rectangle drawn is the picture's, within the window.
            const int32_t x0 = at.x < 0 ? 0 : at.x, y0 = at.y < 0 ? 0 : at.y;
            const int32_t x1 = std::min(size.w, at.x + SCREEN_W * at.scale);
            const int32_t y1 = std::min(size.h, at.y + SCREEN_H * at.scale);
            EXPECT_EQ(drawn.x, x0);
            EXPECT_EQ(drawn.y, y0);
            EXPECT_EQ(drawn.w, x1 - x0);
            EXPECT_EQ(drawn.h, y1 - y0);
        }
    }
}

// Frames that change in small places, as play does, in large ones, as the
// help screen does, and not at all: the window drawn part by part is the
// window drawn whole every time, and the parts hold every changed pixel.
TEST(WindowPicture, DrawingOnlyTheChangedPartsKeepsTheWindowAsAWholeDrawing) {
    struct Change {
        const char* what;
        int32_t col, row, cols, rows;  // a block set to new colours, or none
    };
    const Change changes[] = {
        {"nothing", 0, 0, 0, 0},        {"one pixel", 5, 7, 1, 1},
        {"a ball", 140, 60, 7, 7},      {"the last pixel", 319, 239, 1, 1},
        {"a tall box", 10, 20, 30, 90}, {"every pixel", 0, 0, SCREEN_W, SCREEN_H},
        {"the first row", 0, 0, SCREEN_W, 1},
        {"a ball high on the right", 250, 100, 7, 7},
        {"a box lower down on the left", 20, 103, 30, 40},
    };
    const Format& fmt = FORMATS[0];
    ColourTables t;
    make_colour_tables(fmt.f, t);
    for (int32_t max_parts : {1, 3, 8}) {
        for (const Size& size : {SIZES[3], SIZES[8]}) {
            std::vector<uint16_t> fb = noise_picture(3), shown = fb;
            const int32_t pitch = size.w * 4;
            std::vector<uint8_t> parts_win(static_cast<size_t>(pitch) * size.h, 0), whole_win = parts_win;
            const Placement at = place_picture(size.w, size.h);
            draw_scaled_picture(fb.data(), t, 4, at, parts_win.data(), pitch, size.w, size.h);
            uint32_t seed = 11;
            // Several changes at once too: each with the one before it.
            for (size_t i = 0; i < std::size(changes); ++i) {
                for (size_t j = i == 0 ? 0 : i - 1; j <= i; ++j) {
                    const Change& c = changes[j];
                    for (int32_t r = c.row; r < c.row + c.rows; ++r)
                        for (int32_t k = c.col; k < c.col + c.cols; ++k) {
                            seed = seed * 1103515245u + 12345u;
                            fb[r * SCREEN_W + k] = static_cast<uint16_t>(seed >> 16);
                        }
                }
                SCOPED_TRACE(std::string(changes[i].what) + ", at most " + std::to_string(max_parts) +
                             " parts, " + std::to_string(size.w) + "x" + std::to_string(size.h));
                const std::vector<uint16_t> before = shown;
                std::vector<PictureRect> parts(static_cast<size_t>(max_parts));
                const int32_t n = changed_parts(fb.data(), shown.data(), parts.data(), max_parts);
                ASSERT_LE(n, max_parts);
                EXPECT_EQ(shown, fb);
                for (int32_t r = 0; r < SCREEN_H; ++r)
                    for (int32_t k = 0; k < SCREEN_W; ++k) {
                        if (before[r * SCREEN_W + k] == fb[r * SCREEN_W + k]) continue;
                        bool covered = false;
                        for (int32_t p = 0; p < n; ++p)
                            covered |= k >= parts[p].col && k < parts[p].col + parts[p].cols &&
                                       r >= parts[p].row && r < parts[p].row + parts[p].rows;
                        ASSERT_TRUE(covered) << "pixel " << k << ", " << r;
                    }
                for (int32_t p = 0; p < n; ++p)
                    draw_scaled_part(fb.data(), t, 4, at, parts_win.data(), pitch, size.w, size.h, parts[p]);
                draw_scaled_picture(fb.data(), t, 4, at, whole_win.data(), pitch, size.w, size.h);
                EXPECT_TRUE(parts_win == whole_win);
            }
        }
    }
}

}  // namespace
