// The painted pictures as the game loads them: sizes the start-up needs, masks
// the scoreboard can stamp without collisions, markings where play happens,
// and side strips that stay put when the help screen closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "images/images.hpp"
#include "render/render.hpp"
#include "sim/records.hpp"

namespace {

struct Picture {
    std::shared_ptr<void> pixels;
    uint16_t w = 0, h = 0;
    const uint8_t* bytes() const { return static_cast<const uint8_t*>(pixels.get()); }
    const uint32_t* words() const { return static_cast<const uint32_t*>(pixels.get()); }
    uint16_t colour(int c, int r) const { return static_cast<uint16_t>(words()[r * w + c] >> 16); }
};

Picture load(const std::string& name, uint8_t mode) {
    Picture p;
    uint8_t bits = 0;
    const std::string path = std::string(DATA_DIR) + "/" + name;
    p.pixels.reset(load_png(path.c_str(), &p.w, &p.h, &bits, mode), free);
    return p;
}

int brightness(uint16_t c) { return ((c >> 11) << 3) + (((c >> 5) & 63) << 2) + ((c & 31) << 3); }

const char* const WORD_FILES[] = {"board/00.png", "board/15.png", "board/30.png", "board/40.png", "board/a.png"};

std::string digit_file(int d) { return "board/" + std::to_string(d) + ".png"; }

TEST(Pictures, HaveTheSizesStartUpNeeds) {
    struct Case {
        const char* name;
        uint8_t mode;
        uint16_t w, h;
    };
    for (const Case& k : {Case{"splash.png", LOAD_RGB565, 320, 240}, Case{"map.png", LOAD_RGB565, 320, 240},
                          Case{"background.png", LOAD_RGB565, 150, 120}}) {
        const Picture p = load(k.name, k.mode);
        ASSERT_TRUE(p.pixels) << k.name;
        EXPECT_EQ(p.w, k.w) << k.name;
        EXPECT_EQ(p.h, k.h) << k.name;
    }
    const Picture ball = load("ball.png", LOAD_RGB565), alpha = load("ball_alpha.png", LOAD_MASK8);
    ASSERT_TRUE(ball.pixels && alpha.pixels);
    EXPECT_EQ(ball.w, alpha.w);
    EXPECT_EQ(ball.h, alpha.h);
    // One size per group, since only the last load's size is kept.
    const Picture first_word = load(WORD_FILES[0], LOAD_MASK8), first_digit = load(digit_file(0), LOAD_MASK8);
    for (const char* name : WORD_FILES) {
        const Picture p = load(name, LOAD_MASK8);
        ASSERT_TRUE(p.pixels) << name;
        EXPECT_EQ(p.w, first_word.w) << name;
        EXPECT_EQ(p.h, first_word.h) << name;
    }
    for (int d = 0; d < 10; ++d) {
        const Picture p = load(digit_file(d), LOAD_MASK8);
        ASSERT_TRUE(p.pixels) << d;
        EXPECT_EQ(p.w, first_digit.w) << d;
        EXPECT_EQ(p.h, first_digit.h) << d;
    }
}

TEST(Pictures, BallIsRoundWithASoftEdge) {
    const Picture a = load("ball_alpha.png", LOAD_MASK8);
    ASSERT_TRUE(a.pixels);
    const int w = a.w, h = a.h;
    EXPECT_EQ(a.bytes()[0], 0);
    EXPECT_EQ(a.bytes()[w * h - 1], 0);
    EXPECT_EQ(a.bytes()[(h / 2) * w + w / 2], 255);
    int partial = 0;
    for (int i = 0; i < w * h; ++i) partial += a.bytes()[i] > 0 && a.bytes()[i] < 255;
    EXPECT_GT(partial, 0);
}

// Every pixel any word or figure can set, at each of the six stamp places,
// belongs to that place alone and lies on a dark part of the court picture.
TEST(Pictures, ScoreboardStampsNeverTouchAndReadWhite) {
    const Picture court = load("background.png", LOAD_RGB565);
    ASSERT_TRUE(court.pixels);
    struct Place {
        bool word;
        int left, top;
    };
    const Place places[] = {{true, 23, 18}, {true, 23, 25}, {false, 33, 16},
                            {false, 33, 23}, {false, 38, 13}, {false, 38, 20}};
    std::vector<int> owner(BACK_W * BACK_H, -1);
    for (int k = 0; k < 6; ++k) {
        const int count = places[k].word ? 5 : 10;
        for (int m = 0; m < count; ++m) {
            const Picture p = load(places[k].word ? WORD_FILES[m] : digit_file(m), LOAD_MASK8);
            ASSERT_TRUE(p.pixels);
            for (int r = 0; r < p.h; ++r)
                for (int c = 0; c < p.w; ++c) {
                    const uint8_t v = p.bytes()[r * p.w + c];
                    ASSERT_TRUE(v == 0 || v == 255) << "mask bytes are 0 or 255";
                    if (!v) continue;
                    const int x = places[k].left + c, y = places[k].top + r;
                    ASSERT_TRUE(x < BACK_W && y < BACK_H);
                    int& o = owner[y * BACK_W + x];
                    EXPECT_TRUE(o == -1 || o == k) << "places " << o << " and " << k << " meet at " << x << "," << y;
                    o = k;
                    EXPECT_LT(brightness(court.colour(x, y)), 240) << "bright under a stamp at " << x << "," << y;
                }
        }
    }
}

TEST(Pictures, CourtLinesLieWhereThePlayersAndTheNetAre) {
    const Picture court = load("background.png", LOAD_RGB565);
    ASSERT_TRUE(court.pixels);
    struct Point {
        int32_t x, y;
    };
    // The two end lines, which the bodies' front faces stand on, and the net
    // line. A 2:1 line has one pixel per column, so a point on it may project
    // to the row above or below that pixel.
    for (const Point& p : {Point{-512, -END_LINE}, Point{512, -END_LINE}, Point{-512, END_LINE},
                           Point{512, END_LINE}, Point{700, 0}, Point{-700, 0}, Point{1000, 0}}) {
        const int c = project_column(p.x, p.y), r = project_row(p.x, p.y, 0);
        int best = 0;
        for (int k = -1; k <= 1; ++k) best = std::max(best, brightness(court.colour(c, r + k)));
        EXPECT_GT(best, 600) << p.x << "," << p.y;
    }
    // Between the lines the court is not line colour.
    EXPECT_LT(brightness(court.colour(project_column(400, -2200), project_row(400, -2200, 0))), 600);
}

TEST(Pictures, SplashAndHelpLeaveTheSameSideStrips) {
    const Picture splash = load("splash.png", LOAD_RGB565), help = load("map.png", LOAD_RGB565);
    ASSERT_TRUE(splash.pixels && help.pixels);
    for (int r = 0; r < 240; ++r)
        for (int c : {0, 5, 9, 310, 314, 319}) EXPECT_EQ(splash.colour(c, r), help.colour(c, r)) << c << "," << r;
}

}  // namespace
