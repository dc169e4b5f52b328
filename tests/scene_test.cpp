// Composition of one frame: court, scoreboard, shadows, and ball and bodies in
// depth order. Pictures are small synthetic ones built here.
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>
#include "render/render.hpp"

namespace {

constexpr uint16_t WHITE = 0xFFFF, BLACK = 0x0000;
constexpr uint16_t BALL_COLOUR = 0x07E0;

uint16_t court_colour(int c, int r) { return static_cast<uint16_t>(0x2000 + c * 37 + r * 211); }

struct SceneFixture {
    std::vector<uint16_t> screen = std::vector<uint16_t>(BACK_W * BACK_H, 0x1357);
    std::vector<uint32_t> court = std::vector<uint32_t>(BACK_W * BACK_H);
    std::array<std::vector<uint8_t>, 5> boards;
    std::array<std::vector<uint8_t>, 10> digits;
    std::vector<uint32_t> ball;
    MatchState s{};
    Pictures pics{};

    SceneFixture() {
        for (int r = 0; r < BACK_H; ++r)
            for (int c = 0; c < BACK_W; ++c) court[r * BACK_W + c] = static_cast<uint32_t>(court_colour(c, r)) << 16;
        // Each mask its own pattern of set bytes, so a stamp shows which one it was.
        for (int k = 0; k < 5; ++k) {
            boards[k].assign(8 * 4, 0);
            for (int i = 0; i < 32; ++i) boards[k][i] = (i % 5 == k || i == 31) ? 1 : 0;
            pics.board_images[k] = boards[k].data();
        }
        for (int k = 0; k < 10; ++k) {
            digits[k].assign(3 * 5, 0);
            for (int i = 0; i < 15; ++i) digits[k][i] = (i <= k || i == 14) ? 9 : 0;
            pics.digit_images[k] = digits[k].data();
        }
        pics.background = court.data();
        pics.background_w = BACK_W;
        pics.background_h = BACK_H;
        pics.board_w = 8;
        pics.board_h = 4;
        pics.digit_w = 3;
        pics.digit_h = 5;
        set_ball_sprite(3, 3);
        for (int i = 0; i < 2; ++i) {
            Player& p = s.players[i];
            p.side = static_cast<uint8_t>(i + 1);
            p.x_min = -320;
            p.x_max = 320;
            p.z_min = 0;
            p.z_max = 416;
            p.y_min = i == 0 ? -3136 : 2816;
            p.y_max = i == 0 ? -2816 : 3136;
        }
        s.players[0].face_colors[0] = 0xF800; s.players[0].face_colors[1] = 0xF000; s.players[0].face_colors[2] = 0xE800;
        s.players[1].face_colors[0] = 0x001F; s.players[1].face_colors[1] = 0x001E; s.players[1].face_colors[2] = 0x001D;
    }
    void set_ball_sprite(int w, int h) {
        ball.assign(static_cast<size_t>(w) * h, (static_cast<uint32_t>(BALL_COLOUR) << 16) | 0xFF00);
        pics.ball_sprite = ball.data();
        pics.ball_w = static_cast<uint16_t>(w);
        pics.ball_h = static_cast<uint16_t>(h);
    }
    void draw() { draw_scene(s, pics, screen.data()); }
    // Moves both bodies and the ball far away, leaving court and scoreboard.
    void clear_the_court() {
        for (Player& p : s.players) { p.x_min = 1000000; p.x_max = 1000640; }
        s.ball.x = 1000000;
    }
    uint16_t at(int c, int r) const { return screen[r * BACK_W + c]; }
    bool shows(uint16_t colour) const {
        for (uint16_t v : screen) if (v == colour) return true;
        return false;
    }
    bool shows_body(int i) const {
        const Player& p = s.players[i];
        return shows(p.face_colors[0]) || shows(p.face_colors[1]) || shows(p.face_colors[2]);
    }
};

std::vector<uint16_t> court_pixels(const SceneFixture& f) {
    std::vector<uint16_t> b(BACK_W * BACK_H);
    for (int k = 0; k < BACK_W * BACK_H; ++k) b[k] = static_cast<uint16_t>(f.court[k] >> 16);
    return b;
}

TEST(Scene, ScoreboardStampsTheWordAndTheLastDigits) {
    struct Case {
        int8_t points[2], games[2], sets[2];
        int want_board[2], want_games[2], want_sets[2];
    } const cases[] = {
        {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},      // a new match
        {{4, 2}, {12, 7}, {3, 9}, {4, 2}, {2, 7}, {3, 9}},     // advantage; 12 games shows 2
        {{1, 3}, {10, 127}, {19, 0}, {1, 3}, {0, 7}, {9, 0}},
        // Negative counters never occur in play; the digit of the magnitude is shown.
        {{0, 0}, {-3, -128}, {-10, -1}, {0, 0}, {3, 8}, {0, 1}},
    };
    for (const Case& c : cases) {
        SceneFixture f;
        f.clear_the_court();
        for (int i = 0; i < 2; ++i) {
            f.s.points[i] = c.points[i];
            f.s.games[i] = c.games[i];
            f.s.sets[i] = c.sets[i];
        }
        f.draw();

        std::vector<uint16_t> want = court_pixels(f);
        draw_mask(want.data(), f.boards[c.want_board[0]].data(), 8, 4, 23, 18);
        draw_mask(want.data(), f.boards[c.want_board[1]].data(), 8, 4, 23, 25);
        draw_mask(want.data(), f.digits[c.want_games[0]].data(), 3, 5, 33, 16);
        draw_mask(want.data(), f.digits[c.want_games[1]].data(), 3, 5, 33, 23);
        draw_mask(want.data(), f.digits[c.want_sets[0]].data(), 3, 5, 38, 13);
        draw_mask(want.data(), f.digits[c.want_sets[1]].data(), 3, 5, 38, 20);
        EXPECT_EQ(f.screen, want) << "games " << int{c.games[0]} << "," << int{c.games[1]};
    }
}

TEST(Scene, PointsWithoutAWordStampNothing) {
    SceneFixture f;
    f.clear_the_court();
    f.s.points[0] = 5;
    f.s.points[1] = -1;
    f.draw();
    std::vector<uint16_t> want = court_pixels(f);
    draw_mask(want.data(), f.digits[0].data(), 3, 5, 33, 16);
    draw_mask(want.data(), f.digits[0].data(), 3, 5, 33, 23);
    draw_mask(want.data(), f.digits[0].data(), 3, 5, 38, 13);
    draw_mask(want.data(), f.digits[0].data(), 3, 5, 38, 20);
    EXPECT_EQ(f.screen, want);
}

TEST(Scene, BallAndBodiesInDepthOrder) {
    enum Order { BALL_FIRST, BALL_BETWEEN, BALL_LAST };
    struct Case {
        const char* what;
        int32_t x, z, y;
        int32_t p0_x_max;
        Order want;
    } const cases[] = {
        {"level with every near face of player 1", 320, 416, -2816, 320, BALL_FIRST},
        {"behind player 1", 0, 0, -3000, 320, BALL_FIRST},
        {"mid-court", 0, 0, 0, 320, BALL_BETWEEN},
        {"one unit past player 1's front face", 0, 0, -2815, 320, BALL_BETWEEN},
        {"one unit past x_max of both", 321, 0, -3000, 320, BALL_LAST},
        {"one unit above both", 0, 417, -3000, 320, BALL_LAST},
        {"behind player 2", 0, 0, 3137, 320, BALL_LAST},
        // In front of player 2 but not of player 1: the second test is never made.
        {"in front of player 2 only", 1000, 0, -3000, 2000, BALL_FIRST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneFixture f;
        // A ball sprite that covers the whole buffer wherever it is centred on it.
        f.set_ball_sprite(2 * BACK_W + 1, 2 * BACK_H + 1);
        f.s.players[0].x_max = c.p0_x_max;
        f.s.ball.x = c.x;
        f.s.ball.z = c.z;
        f.s.ball.y = c.y;
        f.draw();
        EXPECT_EQ(f.shows_body(0), c.want == BALL_FIRST);
        EXPECT_EQ(f.shows_body(1), c.want != BALL_LAST);
        EXPECT_TRUE(f.shows(BALL_COLOUR));
    }
}

TEST(Scene, BallSpriteIsBlendedAtItsProjectedCentre) {
    SceneFixture f;
    f.clear_the_court();
    f.s.ball = Ball{};
    f.set_ball_sprite(3, 3);
    f.ball[4] = (static_cast<uint32_t>(WHITE) << 16) | (128u << 8);   // half-transparent centre
    f.s.ball.x = 0;
    f.s.ball.y = 0;
    f.s.ball.z = 640;   // ten rows above the origin's row 82
    f.draw();
    EXPECT_EQ(f.at(73, 71), BALL_COLOUR);
    EXPECT_EQ(f.at(75, 73), BALL_COLOUR);
    std::vector<uint16_t> under = court_pixels(f);
    blit_sprite(under.data(), f.ball.data() + 4, 1, 1, 74, 72, BLIT_ALPHA);
    EXPECT_EQ(f.at(74, 72), under[72 * BACK_W + 74]);
}

TEST(Scene, BoxFacesHighlightsAndOutline) {
    SceneFixture f;
    Player p = f.s.players[1];
    p.x_min = -320; p.x_max = 320; p.z_min = 0; p.z_max = 416; p.y_min = -160; p.y_max = 160;
    std::vector<uint16_t> b(BACK_W * BACK_H, 0x1357);
    draw_player_box(b.data(), p);
    auto pixel = [&](int32_t x, int32_t y, int32_t z) {
        return b[project_row(x, y, z) * BACK_W + project_column(x, y)];
    };
    EXPECT_EQ(pixel(320, 0, 208), p.face_colors[0]);    // middle of the x_max face
    EXPECT_EQ(pixel(0, 160, 208), p.face_colors[1]);    // middle of the y_max face
    EXPECT_EQ(pixel(0, 0, 416), p.face_colors[2]);      // middle of the top
    EXPECT_EQ(pixel(320, 160, 416), WHITE);             // the nearest top corner
    // The six outline corners: black edges come last and win their shared ends.
    EXPECT_EQ(pixel(320, 160, 0), BLACK);
    EXPECT_EQ(pixel(320, -160, 0), BLACK);
    EXPECT_EQ(pixel(320, -160, 416), BLACK);
    EXPECT_EQ(pixel(-320, -160, 416), BLACK);
    EXPECT_EQ(pixel(-320, 160, 416), BLACK);
    EXPECT_EQ(pixel(-320, 160, 0), BLACK);
    // White along the three edges at the top corner, away from their ends.
    EXPECT_EQ(pixel(320, 160, 208), WHITE);
    EXPECT_EQ(pixel(0, 160, 416), WHITE);
    EXPECT_EQ(pixel(320, 0, 416), WHITE);
    // Black along the outline.
    EXPECT_EQ(pixel(320, -160, 208), BLACK);
    EXPECT_EQ(pixel(-320, 0, 416), BLACK);
    EXPECT_EQ(pixel(-320, 160, 208), BLACK);
    // Nothing outside the silhouette: the pixel beyond the far top corner.
    EXPECT_EQ(b[(project_row(-320, -160, 416) - 1) * BACK_W + project_column(-320, -160)], 0x1357);
}

TEST(Scene, BoxLeavingTheTopIsClippedAtRowZero) {
    SceneFixture f;
    Player p = f.s.players[0];
    p.z_min = 5000;
    p.z_max = 5832;
    p.x_min = -100;
    p.x_max = 220;
    p.y_min = -160;
    p.y_max = 160;
    ASSERT_LT(project_row(p.x_min, p.y_min, p.z_max), 0);
    ASSERT_GT(project_row(p.x_max, p.y_max, p.z_min), 0);
    std::vector<uint16_t> b(BACK_W * BACK_H, 0x1357);
    draw_player_box(b.data(), p);
    const int c = project_column(p.x_max, 0);
    EXPECT_EQ(b[c], p.face_colors[0]) << "row 0 shows the face";
}

TEST(Scene, PlayerShadowStretchesHalfTheHeightTowardsPlusX) {
    struct Case {
        int32_t x_min, x_max, z_min, z_max;
        int32_t shade_x_min, shade_x_max;
    } const cases[] = {
        {-320, 320, 0, 832, -320, 736},     // standing
        {-320, 320, 0, 416, -320, 528},
        {-320, 320, 201, 617, -220, 628},   // in the air: the whole shadow moves
        {-320, 320, -3, 413, -322, 526},    // arithmetic halving of a negative height
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x_min << ".." << c.x_max << " z " << c.z_min << ".." << c.z_max);
        SceneFixture f;
        Player p = f.s.players[0];
        p.x_min = c.x_min; p.x_max = c.x_max; p.z_min = c.z_min; p.z_max = c.z_max;
        p.y_min = -160; p.y_max = 160;
        std::vector<uint16_t> got(BACK_W * BACK_H, WHITE), want(BACK_W * BACK_H, WHITE);
        draw_player_shadow(got.data(), p);
        auto col = [](int32_t x, int32_t y) { return project_column(x, y); };
        auto row = [](int32_t x, int32_t y) { return project_row(x, y, 0); };
        shade_quad(want.data(), col(c.shade_x_max, 160), row(c.shade_x_max, 160), col(c.shade_x_max, -160),
                   row(c.shade_x_max, -160), col(c.shade_x_min, -160), row(c.shade_x_min, -160),
                   col(c.shade_x_min, 160), row(c.shade_x_min, 160));
        EXPECT_EQ(got, want);
        EXPECT_NE(got, std::vector<uint16_t>(BACK_W * BACK_H, WHITE));
    }
}

TEST(Scene, BallShadowTakesTheCourtDarkenedOnce) {
    struct Case {
        int32_t x, y;
        int want_c0, want_c1, want_row;   // columns that change, -1 for none
    } const cases[] = {
        {0, 0, 73, 74, 82},
        {4768, 0, -1, 0, 119},          // column 0: only column 0
        {-2416, 2416, 149, -1, 82},     // column 150: only column 149
        {0, 5000, 151, 151, 121},       // row 121: nothing
        {-5282, -5282, 73, 74, -1},     // row -1: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ball at " << c.x << "," << c.y);
        SceneFixture f;
        Ball ball{};
        ball.x = c.x;
        ball.y = c.y;
        ball.z = 3000;   // height plays no part
        draw_ball_shadow(f.screen.data(), f.court.data(), ball);
        for (int r = 0; r < BACK_H; ++r)
            for (int col = 0; col < BACK_W; ++col) {
                const bool hit = r == c.want_row && (col == c.want_c0 || col == c.want_c1);
                ASSERT_EQ(f.at(col, r), hit ? darken(court_colour(col, r)) : 0x1357) << col << "," << r;
            }
    }
}

TEST(Scene, BallShadowIsTheCourtDarkenedOnceEvenUnderBothBodyShadows) {
    SceneFixture f;
    // Both bodies in the same place in the air, their shadows thrown to x 360..1848.
    for (Player& p : f.s.players) {
        p.x_min = -640; p.x_max = 640; p.z_min = 2000; p.z_max = 2416; p.y_min = -160; p.y_max = 160;
    }
    f.s.ball.x = 1100;
    f.s.ball.y = 0;
    f.s.ball.z = 4000;   // its sprite far above its shadow
    f.draw();
    const int r = project_row(1100, 0, 0), c = project_column(1100, 0);
    EXPECT_EQ(f.at(c, r), darken(court_colour(c, r)));
    EXPECT_EQ(f.at(c - 1, r), darken(court_colour(c - 1, r)));
    for (int side : {c - 3, c - 2, c + 1, c + 2})
        EXPECT_EQ(f.at(side, r), darken(darken(court_colour(side, r)))) << "column " << side;
}

TEST(Scene, MissingPicturesDrawNothing) {
    SceneFixture f;
    f.clear_the_court();
    f.pics.background = nullptr;
    f.pics.board_images[0] = nullptr;
    for (uint8_t*& d : f.pics.digit_images) d = nullptr;
    f.pics.ball_sprite = nullptr;
    f.s.ball.x = 0;
    f.draw();
    EXPECT_EQ(f.screen, std::vector<uint16_t>(BACK_W * BACK_H, 0x1357));
}

}  // namespace

// Start-up keeps the court as back-buffer pixels as well, and a frame then
// takes its court from those: the same frame as from the picture, wherever
// the bodies and the ball are, and the picture's upper halves exactly.
TEST(Scene, CourtKeptAsBackBufferPixelsDrawsTheSameFrames) {
    SceneFixture f;
    uint16_t* const court16 = court_in_back_buffer_form(f.court.data(), BACK_W, BACK_H);
    ASSERT_NE(court16, nullptr);
    EXPECT_EQ(std::vector<uint16_t>(court16, court16 + BACK_W * BACK_H), court_pixels(f));
    struct Case {
        int32_t ball_x, ball_y, ball_z, body_x;
    } const cases[] = {
        {0, 0, 0, -320}, {1100, 0, 4000, -320}, {-2000, 2900, 300, 200}, {1000000, 0, 0, 1000000},
    };
    for (const Case& c : cases) {
        f.s.ball.x = c.ball_x;
        f.s.ball.y = c.ball_y;
        f.s.ball.z = c.ball_z;
        for (Player& p : f.s.players) {
            p.x_min = c.body_x;
            p.x_max = c.body_x + 640;
        }
        f.pics.court16 = nullptr;
        f.draw();
        const std::vector<uint16_t> from_picture = f.screen;
        std::fill(f.screen.begin(), f.screen.end(), uint16_t{0x1357});
        f.pics.court16 = court16;
        f.draw();
        EXPECT_EQ(f.screen, from_picture) << "ball at " << c.ball_x << ", " << c.ball_y;
    }
    free(court16);
    // Only a court of the buffer's size can be copied as one block.
    EXPECT_EQ(court_in_back_buffer_form(f.court.data(), BACK_W - 1, BACK_H), nullptr);
    EXPECT_EQ(court_in_back_buffer_form(f.court.data(), BACK_W, BACK_H + 1), nullptr);
    EXPECT_EQ(court_in_back_buffer_form(nullptr, BACK_W, BACK_H), nullptr);
}
