// The isometric projection and the two ways pixels reach the 320 x 240 screen.
#include <gtest/gtest.h>
#include <vector>
#include "render/render.hpp"

namespace {

struct ProjectionCase {
    int32_t x, y, z;
    int32_t column, row;
};

TEST(Projection, ColumnsAndRows) {
    const ProjectionCase cases[] = {
        {0, 0, 0, 74, 82},          // the world origin
        {31, 33, 0, 74, 82},        // halves taken separately; halving x + y would give row 83
        {-33, -31, 0, 74, 81},      // (-17) + (-16): row 81 where halving the sum gives 82
        {64, 0, 0, 73, 83},         // +x: one column left, half a row down
        {0, 64, 0, 75, 83},         // +y: one column right, half a row down
        {0, 0, 64, 74, 81},         // +z: one row up
        {4769, 0, 0, -1, 119},      // y - x + 4768 = -1 floors to column -1
        {0, 0, 5281, 74, -1},       // row sum -1 floors to row -1
        {0, 0, 5280 + 64, 74, -1},  // -64 is exactly row -1
        {0, 0, 5280 + 65, 74, -2},
    };
    for (const ProjectionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "x=" << c.x << " y=" << c.y << " z=" << c.z);
        EXPECT_EQ(project_column(c.x, c.y), c.column);
        EXPECT_EQ(project_row(c.x, c.y, c.z), c.row);
    }
}

constexpr uint16_t UNTOUCHED = 0xA5C3;

std::vector<uint16_t> numbered_back_buffer() {
    std::vector<uint16_t> b(BACK_W * BACK_H);
    for (int k = 0; k < BACK_W * BACK_H; ++k) b[k] = static_cast<uint16_t>(k * 7 + 1);
    return b;
}

TEST(Presentation, EveryBackPixelBecomesATwoByTwoBlockInColumns10To309) {
    const std::vector<uint16_t> back = numbered_back_buffer();
    std::vector<uint16_t> fb(SCREEN_W * SCREEN_H, UNTOUCHED);
    present_frame(back.data(), fb.data());
    for (int Y = 0; Y < SCREEN_H; ++Y)
        for (int X = 0; X < SCREEN_W; ++X) {
            const uint16_t want = (X < 10 || X >= 310) ? UNTOUCHED : back[(Y / 2) * BACK_W + (X - 10) / 2];
            ASSERT_EQ(fb[Y * SCREEN_W + X], want) << "screen pixel " << X << "," << Y;
        }
}

TEST(Presentation, CornerPixels) {
    std::vector<uint16_t> back(BACK_W * BACK_H, 0);
    back[0] = 0x1111;
    back[BACK_W * BACK_H - 1] = 0x2222;
    std::vector<uint16_t> fb(SCREEN_W * SCREEN_H, UNTOUCHED);
    present_frame(back.data(), fb.data());
    struct { int X, Y; uint16_t want; } const cases[] = {
        {10, 0, 0x1111}, {11, 0, 0x1111}, {10, 1, 0x1111}, {11, 1, 0x1111}, {12, 0, 0},
        {308, 238, 0x2222}, {309, 238, 0x2222}, {308, 239, 0x2222}, {309, 239, 0x2222}, {307, 239, 0},
        {9, 0, UNTOUCHED}, {310, 239, UNTOUCHED}, {0, 120, UNTOUCHED}, {319, 120, UNTOUCHED},
    };
    for (const auto& c : cases) EXPECT_EQ(fb[c.Y * SCREEN_W + c.X], c.want) << c.X << "," << c.Y;
}

TEST(Presentation, WholeScreenCopyTakesUpperHalvesAndLeavesSideStripsForLaterFrames) {
    std::vector<uint32_t> picture(SCREEN_W * SCREEN_H);
    for (int k = 0; k < SCREEN_W * SCREEN_H; ++k)
        picture[k] = (static_cast<uint32_t>(k * 13 + 5) << 16) | 0xBEEF;   // low half must be ignored
    std::vector<uint16_t> fb(SCREEN_W * SCREEN_H, UNTOUCHED);
    show_fullscreen(picture.data(), fb.data());
    for (int k = 0; k < SCREEN_W * SCREEN_H; ++k)
        ASSERT_EQ(fb[k], static_cast<uint16_t>(k * 13 + 5)) << k;

    // A picture that failed to load shows nothing.
    show_fullscreen(nullptr, fb.data());
    EXPECT_EQ(fb[0], static_cast<uint16_t>(5));

    // The next frame covers columns 10..309 only; the strips keep the picture's edges.
    const std::vector<uint16_t> back = numbered_back_buffer();
    present_frame(back.data(), fb.data());
    for (int Y = 0; Y < SCREEN_H; ++Y)
        for (int X : {0, 9, 310, 319})
            ASSERT_EQ(fb[Y * SCREEN_W + X], static_cast<uint16_t>((Y * SCREEN_W + X) * 13 + 5));
}

}  // namespace
