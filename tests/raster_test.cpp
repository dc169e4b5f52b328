// Raster primitives: sprites, masks, lines, the span table and quadrilaterals,
// and the shadow darkening.
#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <random>
#include <set>
#include <utility>
#include <vector>
#include "render/render.hpp"

namespace {

// The usual fill. changed() finds drawn pixels by comparing with it, so a colour drawn in these
// tests must differ from the fill or it goes unseen.
constexpr uint16_t BG = 0x4321;
using Points = std::set<std::pair<int, int>>;   // (column, row)

std::vector<uint16_t> buffer(uint16_t fill = BG) { return std::vector<uint16_t>(BACK_W * BACK_H, fill); }

// Packs red, green and blue as 5, 6 and 5 bits without masking, so callers keep r and b within
// 0..31 and g within 0..63.
uint16_t rgb(int r, int g, int b) { return static_cast<uint16_t>((r << 11) | (g << 5) | b); }

// Pixels that differ from the fill.
Points changed(const std::vector<uint16_t>& b, uint16_t fill = BG) {
    Points p;
    for (int r = 0; r < BACK_H; ++r)
        for (int c = 0; c < BACK_W; ++c)
            if (b[r * BACK_W + c] != fill) p.insert({c, r});
    return p;
}

// The line rule step by step, as written down: every point it visits, unclipped.
std::vector<std::pair<int64_t, int64_t>> reference_line(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    std::vector<std::pair<int64_t, int64_t>> pts;
    if (x0 == x1) {
        const int64_t s = y0 <= y1 ? 1 : -1;
        for (int64_t y = y0;; y += s) { pts.push_back({x0, y}); if (y == y1) break; }
        return pts;
    }
    if (y0 == y1) {
        const int64_t s = x0 > x1 ? -1 : 1;
        for (int64_t x = x0;; x += s) { pts.push_back({x, y0}); if (x == x1) break; }
        return pts;
    }
    int64_t x = x0, y = y0;
    pts.push_back({x, y});
    const int64_t dx = std::llabs(x1 - x0), dy = std::llabs(y1 - y0);
    const int64_t sx = x1 > x0 ? 1 : -1, sy = y1 > y0 ? 1 : -1;
    // The longer side sets the number of steps. Its accumulator gains n each time and so moves
    // every step, while the shorter side starts at half of n and moves only when it has gathered
    // n.
    const int64_t n = std::max(dx, dy);
    int64_t ax = 0, ay = 0;
    if (dy > dx) ax = dy >> 1; else ay = dx >> 1;
    // From (0, 0) to (4, 2), n is 4 and ay starts at 2: step one reaches 4 and moves y, step two
    // leaves 2, step three reaches 4 again. That gives (1, 1), (2, 1), (3, 2), (4, 2).
    for (int64_t i = 0; i < n; ++i) {
        ay += dy;
        if (ay >= n) { y += sy; ay -= n; }
        ax += dx;
        if (ax >= n) { x += sx; ax -= n; }
        pts.push_back({x, y});
    }
    // Enters the end point a second time. The callers keep a set or a minimum and maximum, so the
    // repeat changes nothing.
    pts.push_back({x, y});
    return pts;
}

// Steps through the whole line and drops points outside the buffer afterwards. Clipping therefore
// cannot shift the points that remain, which is what draw_line is held to.
Points reference_plot(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    Points p;
    for (auto [x, y] : reference_line(x0, y0, x1, y1))
        if (x >= 0 && x < BACK_W && y >= 0 && y < BACK_H) p.insert({static_cast<int>(x), static_cast<int>(y)});
    return p;
}

Points drawn_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    std::vector<uint16_t> b = buffer();
    draw_line(b.data(), x0, y0, x1, y1, 0xFFFF);
    return changed(b);
}

// An empty row has its left at BACK_W and its right at -1, so the first column inside the buffer
// replaces both, and an untouched row has left greater than right.
void clear_spans() {
    for (int r = 0; r < BACK_H; ++r) { span_table.span_left[r] = BACK_W; span_table.span_right[r] = -1; }
}

// A 32-bit-per-pixel sprite whose words carry colour and, after merging, alpha.
std::vector<uint32_t> sprite_of(int w, int h, uint16_t colour_base, uint8_t alpha) {
    std::vector<uint32_t> s(static_cast<size_t>(w) * h);
    std::vector<uint8_t> mask(s.size(), alpha);
    // Colour goes in the upper half word and rises by one per pixel, so a test can tell which
    // sprite pixel landed where. Past 0xFFFF it wraps.
    for (size_t k = 0; k < s.size(); ++k) s[k] = static_cast<uint32_t>(static_cast<uint16_t>(colour_base + k)) << 16;
    merge_alpha(s.data(), mask.data(), static_cast<uint16_t>(w), static_cast<uint16_t>(h));
    return s;
}

TEST(MergeAlpha, PutsTheMaskByteIntoBits8To15) {
    std::vector<uint32_t> s = {0xFFFF0000u, 0x12340000u, 0x00000000u};
    const std::vector<uint8_t> m = {255, 0, 128};
    merge_alpha(s.data(), m.data(), 3, 1);
    EXPECT_EQ(s, (std::vector<uint32_t>{0xFFFFFF00u, 0x12340000u, 0x00008000u}));
}

TEST(BlitSprite, CourtSizedPictureAtTheCentreCoversTheBufferExactly) {
    // Colours start at 1 and end at 18000, so none equals the fill 0 and a pixel left out shows.
    const std::vector<uint32_t> s = sprite_of(BACK_W, BACK_H, 1, 255);
    std::vector<uint16_t> b = buffer(0);
    blit_sprite(b.data(), s.data(), BACK_W, BACK_H, 75, 60, BLIT_OPAQUE);
    for (int k = 0; k < BACK_W * BACK_H; ++k) ASSERT_EQ(b[k], static_cast<uint16_t>(1 + k)) << k;

    // One pixel up and left: the last column and row keep what they had.
    b = buffer(0);
    blit_sprite(b.data(), s.data(), BACK_W, BACK_H, 74, 59, BLIT_OPAQUE);
    for (int r = 0; r < BACK_H; ++r)
        for (int c = 0; c < BACK_W; ++c) {
            const uint16_t want = (c == BACK_W - 1 || r == BACK_H - 1) ? 0 : static_cast<uint16_t>(1 + (r + 1) * BACK_W + c + 1);
            ASSERT_EQ(b[r * BACK_W + c], want) << c << "," << r;
        }
}

TEST(BlitSprite, PlacementAndClipping) {
    struct Case {
        int w, h, cx, cy;
        int left, top;   // where sprite pixel (0, 0) lands, possibly off the buffer
    } const cases[] = {
        {5, 5, 0, 0, -2, -2},             // only the lower-right 3 x 3 shows
        {5, 5, 149, 119, 147, 117},       // only the upper-left 3 x 3
        {4, 4, 10, 10, 8, 8},             // even size: the centre is right of and below the middle
        {3, 1, -1, 50, -2, 50},           // only the last pixel
        {3, 1, 151, 50, 150, 50},         // nothing
        {3, 3, 60, -2, 59, -3},           // nothing
        {200, 2, 75, 3, -25, 2},          // wider than the buffer, clipped both sides
        // The corner is a 16-bit value: -32763 - 32767 wraps to 6.
        {65535, 1, -32763, 0, 6, 0},
    };
    // The corner is the centre less half the size, rounded down: 0 - 5 / 2 = -2, 10 - 4 / 2 = 8
    // and 75 - 200 / 2 = -25.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.cx << "," << c.cy);
        const std::vector<uint32_t> s = sprite_of(c.w, c.h, 1, 255);
        std::vector<uint16_t> b = buffer(0);
        blit_sprite(b.data(), s.data(), static_cast<uint16_t>(c.w), static_cast<uint16_t>(c.h),
                    static_cast<int16_t>(c.cx), static_cast<int16_t>(c.cy), BLIT_OPAQUE);
        for (int r = 0; r < BACK_H; ++r)
            for (int col = 0; col < BACK_W; ++col) {
                // Works back from the buffer pixel to the sprite pixel, so each buffer pixel is
                // checked, those that must stay 0 included.
                const int i = col - c.left, j = r - c.top;
                const bool covered = i >= 0 && i < c.w && j >= 0 && j < c.h;
                const uint16_t want = covered ? static_cast<uint16_t>(1 + j * c.w + i) : 0;
                ASSERT_EQ(b[r * BACK_W + col], want) << col << "," << r;
            }
    }
}

// Alpha 0 and 255 are cases of their own; in between, each channel is sprite * alpha + under *
// (255 - alpha) over 512. At 254, 31 * 254 = 7874 gives 15, not 31. With white on white at 128,
// red's sum 7905 gives 15, but blue's 14 needs its two products cut down separately, 3968 to 7 and
// 3937 to 7.
TEST(BlitSprite, AlphaBlendWeighsBy255AndDividesBy512) {
    struct Case {
        uint8_t alpha;
        uint16_t sprite, under, want;
    } const cases[] = {
        {0, 0xFFFF, 0x0000, 0x0000},                   // transparent: left alone
        {0, 0x1234, 0xBEEF, 0xBEEF},
        {255, 0x1234, 0xBEEF, 0x1234},                 // opaque: copied
        {254, 0xFFFF, 0x0000, rgb(15, 31, 15)},        // not white
        {128, 0xFFFF, 0xFFFF, rgb(15, 31, 14)},
        {128, 0xFFFF, 0x0000, rgb(7, 15, 7)},
        {1, 0x0000, 0xFFFF, rgb(15, 31, 15)},          // even nearly transparent halves the under side
        {100, rgb(31, 0, 0), rgb(0, 0, 31), rgb(6, 0, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "alpha " << int{c.alpha});
        std::vector<uint32_t> s = {static_cast<uint32_t>(c.sprite) << 16};
        const uint8_t a[1] = {c.alpha};
        merge_alpha(s.data(), a, 1, 1);
        std::vector<uint16_t> b = buffer(c.under);
        blit_sprite(b.data(), s.data(), 1, 1, 20, 30, BLIT_ALPHA);
        EXPECT_EQ(b[30 * BACK_W + 20], c.want);
        EXPECT_EQ(changed(b, c.under).size(), c.want == c.under ? 0u : 1u);
    }
}

TEST(BlitSprite, OpaqueIgnoresAlphaAndOtherModesDrawNothing) {
    // Alpha 0 would hide the sprite in BLIT_ALPHA, so the nine pixels drawn show that BLIT_OPAQUE
    // does not look at it. Mode 2 must leave the buffer alone.
    const std::vector<uint32_t> s = sprite_of(3, 3, 0x100, 0);
    std::vector<uint16_t> b = buffer();
    blit_sprite(b.data(), s.data(), 3, 3, 5, 5, BLIT_OPAQUE);
    EXPECT_EQ(b[4 * BACK_W + 4], 0x100);
    EXPECT_EQ(changed(b).size(), 9u);
    b = buffer();
    blit_sprite(b.data(), s.data(), 3, 3, 5, 5, 2);
    EXPECT_TRUE(changed(b).empty());
}

// A byte other than 0 stamps 0xFFFF, whatever its value. left and top name the corner, unlike the
// centre that blit_sprite takes. At (148, 119) only the first byte lands, since the third falls on
// column 150 and the mask's second row on row 120.
TEST(DrawMask, StampsWhiteFromTheTopLeftCornerAndClips) {
    const uint8_t mask[2 * 3] = {1, 0, 7,
                                 0, 255, 0};
    struct Case {
        int32_t left, top;
        Points want;
    } const cases[] = {
        {10, 20, {{10, 20}, {12, 20}, {11, 21}}},
        {-1, 0, {{1, 0}, {0, 1}}},
        {148, 119, {{148, 119}}},
        {INT32_MAX, 5, {}},
        {INT32_MIN, INT32_MIN, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.left << "," << c.top);
        std::vector<uint16_t> b = buffer();
        draw_mask(b.data(), mask, 3, 2, c.left, c.top);
        EXPECT_EQ(changed(b), c.want);
        for (auto [col, r] : c.want) EXPECT_EQ(b[r * BACK_W + col], 0xFFFF);
    }
}

TEST(DrawLine, PointsOfShortLines) {
    struct Case {
        int32_t x0, y0, x1, y1;
        Points want;
    } const cases[] = {
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        // Back again it is not the mirror image: the minor step comes early.
        {4, 2, 0, 0, {{4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        {0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
        {2, 5, 2, 5, {{2, 5}}},
        {3, 4, 3, 1, {{3, 1}, {3, 2}, {3, 3}, {3, 4}}},
        {5, 5, 2, 2, {{5, 5}, {4, 4}, {3, 3}, {2, 2}}},
        {-2, -1, 2, 1, {{0, 0}, {1, 1}, {2, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1);
        EXPECT_EQ(drawn_line(c.x0, c.y0, c.x1, c.y1), c.want);
    }
}

TEST(DrawLine, LongLinesAreClippedToTheBuffer) {
    Points row10;
    for (int c = 0; c < BACK_W; ++c) row10.insert({c, 10});
    EXPECT_EQ(drawn_line(-3, 10, 200, 10), row10);
    // The ends lie 2^32 - 1 columns apart, more than a signed 32-bit difference can hold, and the
    // line runs right to left.
    EXPECT_EQ(drawn_line(INT32_MAX, 10, INT32_MIN, 10), row10);

    Points column7;
    for (int r = 0; r < BACK_H; ++r) column7.insert({7, r});
    EXPECT_EQ(drawn_line(7, INT32_MIN, 7, INT32_MAX), column7);

    // The full-range diagonal steps both ways every time and passes (0, 0).
    Points diagonal;
    for (int k = 0; k < BACK_H; ++k) diagonal.insert({k, k});
    EXPECT_EQ(drawn_line(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), diagonal);

    EXPECT_TRUE(drawn_line(-5, -5, -1, 200).empty());
    EXPECT_TRUE(drawn_line(150, 0, 400, 119).empty());
}

TEST(DrawLine, MatchesTheStepByStepRule) {
    std::mt19937 rng(12345);
    auto coord = [&](int spread) { return static_cast<int32_t>(rng() % (2 * spread + 1)) - spread; };
    for (int t = 0; t < 4000; ++t) {
        // The last 200 lines reach 100000 in x, and the y ends take that spread only for some t,
        // so flat and steep lines both occur. The fixed seed repeats the same lines in every run.
        const int spread = t < 3800 ? 200 : 100000;   // some lines far longer than the buffer
        const int32_t x0 = coord(spread), y0 = coord(t % 2 ? 200 : spread);
        const int32_t x1 = coord(spread), y1 = coord(t % 3 ? 200 : spread);
        ASSERT_EQ(drawn_line(x0, y0, x1, y1), reference_plot(x0, y0, x1, y1))
            << x0 << "," << y0 << " to " << x1 << "," << y1;
    }
}

TEST(WalkEdge, RecordsTheLinePointsOfRows0To119WithColumnsUnclipped) {
    std::mt19937 rng(777);
    auto coord = [&](int spread) { return static_cast<int32_t>(rng() % (2 * spread + 1)) - spread; };
    for (int t = 0; t < 3000; ++t) {
        const int spread = t < 2800 ? 300 : 100000;
        const int32_t x0 = coord(spread), y0 = coord(t % 2 ? 200 : spread);
        const int32_t x1 = coord(spread), y1 = coord(t % 3 ? 200 : spread);
        int32_t left[BACK_H], right[BACK_H];
        std::fill(left, left + BACK_H, BACK_W);
        std::fill(right, right + BACK_H, -1);
        // Expected spans come from every point of the line in rows 0 to 119. Columns stay as they
        // are, so a span may reach far below 0 or beyond 149.
        for (auto [x, y] : reference_line(x0, y0, x1, y1)) {
            if (y < 0 || y >= BACK_H) continue;
            left[y] = std::min<int32_t>(left[y], static_cast<int32_t>(x));
            right[y] = std::max<int32_t>(right[y], static_cast<int32_t>(x));
        }
        clear_spans();
        walk_edge(x0, y0, x1, y1);
        for (int r = 0; r < BACK_H; ++r) {
            ASSERT_EQ(span_table.span_left[r], left[r]) << x0 << "," << y0 << " to " << x1 << "," << y1 << " row " << r;
            ASSERT_EQ(span_table.span_right[r], right[r]) << x0 << "," << y0 << " to " << x1 << "," << y1 << " row " << r;
        }
    }
}

TEST(WalkEdge, FullRangeEdges) {
    // Nearly flat across the whole range: the accumulator starts at 2^31 - 1
    // and reaches n = 2^32 - 1 after 2^31 steps, where x has come to 0.
    clear_spans();
    walk_edge(INT32_MIN, 0, INT32_MAX, 1);
    EXPECT_EQ(span_table.span_left[0], INT32_MIN);
    // Row 0 holds columns INT32_MIN to -1, so its greatest column equals the mark of an empty row;
    // only span_left tells them apart.
    EXPECT_EQ(span_table.span_right[0], -1);
    EXPECT_EQ(span_table.span_left[1], 0);
    EXPECT_EQ(span_table.span_right[1], INT32_MAX);
    EXPECT_EQ(span_table.span_left[2], BACK_W);

    clear_spans();
    walk_edge(5, INT32_MIN, 5, INT32_MAX);
    for (int r = 0; r < BACK_H; ++r) EXPECT_EQ(span_table.span_left[r], 5);

    clear_spans();
    // Rows -1 and 120 lie just outside the table on either side, so neither edge may be recorded.
    walk_edge(INT32_MIN, -1, INT32_MAX, -1);
    walk_edge(INT32_MIN, 120, INT32_MAX, 120);
    for (int r = 0; r < BACK_H; ++r) EXPECT_EQ(span_table.span_right[r], -1);
}

// Differs from the reset values 150 and -1 and from the columns of the quads below, so a row that
// still holds it was not touched.
constexpr int32_t SENTINEL = 12345;
void poison_spans() {
    std::fill(span_table.span_left, span_table.span_left + BACK_H, SENTINEL);
    std::fill(span_table.span_right, span_table.span_right + BACK_H, SENTINEL);
}

TEST(FillQuad, RectangleAndClipping) {
    struct Case {
        int32_t c0, r0, c1, r1;     // an axis-aligned rectangle, corners clockwise from top-left
        int32_t fill_c0, fill_r0, fill_c1, fill_r1;   // expected filled area, inclusive; r0 > r1 for none
    } const cases[] = {
        {10, 20, 14, 22, 10, 20, 14, 22},
        {10, -5, 20, 10, 10, 0, 20, 10},             // partly above row 0
        {-10, 5, 160, 6, 0, 5, 149, 6},              // wider than the buffer, no wrapping
        {3, 118, 4, 500, 3, 118, 4, 119},
        {0, 120, 149, 130, 0, 1, 0, 0},              // wholly below the buffer
        {0, -30, 149, -1, 0, 1, 0, 0},               // wholly above
        {-100, 0, -1, 119, 0, 1, 0, 0},              // wholly left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.c0 << "," << c.r0 << " - " << c.c1 << "," << c.r1);
        std::vector<uint16_t> b = buffer();
        fill_quad(b.data(), c.c0, c.r0, c.c1, c.r0, c.c1, c.r1, c.c0, c.r1, 0x0F0F);
        Points want;
        for (int r = c.fill_r0; r <= c.fill_r1; ++r)
            for (int col = c.fill_c0; col <= c.fill_c1; ++col) want.insert({col, r});
        EXPECT_EQ(changed(b), want);
        // first_row keeps the top corner's row even above the buffer, such as -30, while end_row
        // is one past the last row and stops at 120. Only the lower end is clipped here.
        EXPECT_EQ(span_table.first_row, c.r0);
        EXPECT_EQ(span_table.end_row, std::min(c.r1 + 1, 120));
    }
}

TEST(FillQuad, OnlyItsOwnRowsOfTheSpanTableAreReset) {
    // All corners below row 119: nothing filled, nothing reset or recorded.
    poison_spans();
    std::vector<uint16_t> b = buffer();
    fill_quad(b.data(), 0, 120, 50, 121, 60, 200, 10, 150, 1);
    EXPECT_TRUE(changed(b).empty());
    for (int r = 0; r < BACK_H; ++r) {
        EXPECT_EQ(span_table.span_left[r], SENTINEL);
        EXPECT_EQ(span_table.span_right[r], SENTINEL);
    }
    // Partly above row 0: rows 0..10 are reset and recorded, later rows are not.
    poison_spans();
    fill_quad(b.data(), 10, -5, 20, -5, 20, 10, 10, 10, 1);
    for (int r = 0; r <= 10; ++r) {
        EXPECT_EQ(span_table.span_left[r], 10);
        EXPECT_EQ(span_table.span_right[r], 20);
    }
    for (int r = 11; r < BACK_H; ++r) EXPECT_EQ(span_table.span_left[r], SENTINEL);
    // The bottom corner at the end of the range does not overflow end_row.
    fill_quad(b.data(), 0, 0, 1, 0, 1, INT32_MAX, 0, INT32_MAX, 1);
    EXPECT_EQ(span_table.end_row, 120);
}

// The quadrilateral rule written down plainly, over the step-by-step lines.
std::vector<uint16_t> reference_quad(std::vector<uint16_t> b, const int32_t (&q)[8], bool shade, uint16_t colour) {
    int64_t left[BACK_H], right[BACK_H];
    std::fill(left, left + BACK_H, BACK_W);
    std::fill(right, right + BACK_H, -1);
    // Each edge runs in a fixed direction, because a line drawn backwards can visit other points:
    // (0, 0) to (4, 2) passes (1, 1), but from (4, 2) back it passes (1, 0). Turning one of these
    // pairs round would change the expected outline.
    const int edges[4][2] = {{0, 1}, {2, 1}, {2, 3}, {0, 3}};
    for (const auto& e : edges)
        for (auto [x, y] : reference_line(q[2 * e[0]], q[2 * e[0] + 1], q[2 * e[1]], q[2 * e[1] + 1]))
            if (y >= 0 && y < BACK_H) { left[y] = std::min(left[y], x); right[y] = std::max(right[y], x); }
    // Each pixel between the row's ends is handled once, even where edges cross, so shading
    // darkens it once per quad. An empty row runs from 150 to -1 and adds nothing.
    for (int r = 0; r < BACK_H; ++r)
        for (int64_t c = std::max<int64_t>(left[r], 0); c <= std::min<int64_t>(right[r], BACK_W - 1); ++c)
            b[r * BACK_W + c] = shade ? darken(b[r * BACK_W + c]) : colour;
    return b;
}

TEST(FillQuad, ArbitraryQuadrilateralsFollowTheEdgeOrder) {
    std::mt19937 rng(99);
    std::vector<uint16_t> start(BACK_W * BACK_H);
    for (size_t k = 0; k < start.size(); ++k) start[k] = static_cast<uint16_t>(k * 2654435761u >> 7);
    for (int t = 0; t < 1500; ++t) {
        int32_t q[8];
        // Gives -55 to 204, so corners fall inside the buffer and off all four sides, and quads
        // may cross themselves.
        for (int32_t& v : q) v = static_cast<int32_t>(rng() % 260) - 55;
        for (bool shade : {false, true}) {
            std::vector<uint16_t> b = start;
            if (shade) shade_quad(b.data(), q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7]);
            else fill_quad(b.data(), q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], 0x7777);
            ASSERT_EQ(b, reference_quad(start, q, shade, 0x7777)) << "quad " << t << (shade ? " shaded" : " filled");
        }
    }
}

// The rectangles share columns and rows 15 to 20. (17, 17) lies in both, (12, 12) and (22, 22) in
// one each, (5, 5) in neither.
TEST(ShadeQuad, DarkensWhatIsThereAndTwiceWhereQuadsOverlap) {
    std::vector<uint16_t> b = buffer(0xFFFF);
    shade_quad(b.data(), 10, 10, 20, 10, 20, 20, 10, 20);
    shade_quad(b.data(), 15, 15, 25, 15, 25, 25, 15, 25);
    EXPECT_EQ(b[12 * BACK_W + 12], darken(0xFFFF));
    EXPECT_EQ(b[17 * BACK_W + 17], darken(darken(0xFFFF)));
    EXPECT_EQ(b[22 * BACK_W + 22], darken(0xFFFF));
    EXPECT_EQ(b[5 * BACK_W + 5], 0xFFFF);
}

// A full channel of 31 gives 5270 / 256 = 20 and one of 63 gives 10710 / 256 = 41. The second pass
// starts from the rounded 20 and 41 and gives 13 and 27.
TEST(Darken, Values) {
    EXPECT_EQ(darken(0xFFFF), rgb(20, 41, 20));
    EXPECT_EQ(darken(0x0000), 0x0000);
    EXPECT_EQ(darken(darken(0xFFFF)), rgb(13, 27, 13));
    EXPECT_EQ(darken(rgb(31, 0, 0)), rgb(20, 0, 0));
    EXPECT_EQ(darken(rgb(0, 63, 0)), rgb(0, 41, 0));
    EXPECT_EQ(darken(rgb(0, 0, 31)), rgb(0, 0, 20));
}

TEST(Darken, EveryChannelTimes170Over256RoundedDown) {
    // A 32-bit counter, since a 16-bit one would wrap from 0xFFFF to 0 and the loop would never
    // end.
    for (uint32_t c = 0; c <= 0xFFFF; ++c) {
        const int r = c >> 11, g = (c >> 5) & 63, b = c & 31;
        ASSERT_EQ(darken(static_cast<uint16_t>(c)), rgb(r * 170 / 256, g * 170 / 256, b * 170 / 256)) << c;
    }
}

TEST(Clipping, NothingIsWrittenOutsideTheBufferForExtremeCoordinates) {
    // Values just inside and outside the edges, such as 149 and 150 or -1 and 0, stand beside ones
    // where adding a width or taking a difference overflows 32 bits.
    const int32_t extremes[] = {INT32_MIN, INT32_MIN + 1, -70000, -151, -1, 0, 75, 119, 149, 150, 70000, INT32_MAX - 1, INT32_MAX};
    constexpr int GUARD = 4096;
    // The buffer sits between two strips of 4096 pixels holding 0xDEAD. A stray write shows only
    // if it lands in a strip and changes the value.
    std::vector<uint16_t> guarded(GUARD + BACK_W * BACK_H + GUARD, 0xDEAD);
    uint16_t* screen = guarded.data() + GUARD;
    const uint8_t mask[4] = {1, 1, 1, 1};
    const std::vector<uint32_t> s = sprite_of(2, 2, 0, 200);
    std::mt19937 rng(5);
    auto pick = [&] { return extremes[rng() % std::size(extremes)]; };
    for (int t = 0; t < 3000; ++t) {
        const int32_t a = pick(), b = pick(), c = pick(), d = pick(), e = pick(), f = pick();
        draw_line(screen, a, b, c, d, 1);
        fill_quad(screen, a, b, c, d, e, f, b, a, 2);
        shade_quad(screen, f, e, d, c, b, a, c, f);
        draw_mask(screen, mask, 2, 2, a, b);
        // blit_sprite takes 16-bit centres, so the extremes shrink in the cast: 70000 becomes 4464
        // and INT32_MAX becomes -1.
        blit_sprite(screen, s.data(), 2, 2, static_cast<int16_t>(c), static_cast<int16_t>(d), BLIT_ALPHA);
    }
    // Only the strips are checked here; what the calls draw inside the buffer is left to the tests
    // above.
    for (int k = 0; k < GUARD; ++k) {
        ASSERT_EQ(guarded[k], 0xDEAD);
        ASSERT_EQ(guarded[GUARD + BACK_W * BACK_H + k], 0xDEAD);
    }
}

}  // namespace
