// The court picture: the game's own projection turned round, so every
// back-buffer pixel asks which piece of the world it shows, and the markings
// are laid one pixel per column so they come out as clean 2:1 lines.
#include <cstdlib>
#include <iterator>

#include "render/projection.hpp"
#include "render/scoreboard.hpp"
#include "sim/records.hpp"
#include "tools/painter/pictures.hpp"

namespace {

// Court markings in world units. The ball is aimed within about +-900 across,
// so the singles lines frame the aim and the doubles alleys give the bodies room
// to reach it; the end lines are where the bodies' front faces stand.
constexpr int32_t DOUBLES_X = 1536;
constexpr int32_t SINGLES_X = 1152;
constexpr int32_t SERVICE_Y = 1536;
constexpr int32_t BASE_Y = END_LINE;
constexpr int32_t RUNOFF_X = 2688;            // the painted apron around the lines
constexpr int32_t RUNOFF_Y = 3520;
constexpr int32_t NET_POST_X = DOUBLES_X + 192;
constexpr int32_t BACK_WALL_HEIGHT = 576;

constexpr Rgb COURT{46, 92, 164};
constexpr Rgb RUNOFF{40, 110, 96};
constexpr Rgb GRASS{52, 96, 58};
constexpr Rgb LINE{236, 240, 232};
constexpr Rgb NET_MESH{24, 30, 36};
constexpr Rgb NET_TAPE{244, 246, 240};
constexpr Rgb POST{200, 204, 196};
constexpr Rgb WALL{30, 66, 72};
constexpr Rgb WALL_RIM{86, 128, 126};
constexpr Rgb WALL_FOOT{22, 48, 52};
constexpr Rgb STANDS{30, 40, 52};
constexpr Rgb STANDS_STEP{38, 50, 62};
constexpr Rgb BOARD{12, 14, 18};
constexpr Rgb BOARD_CELL[3] = {{20, 34, 64}, {22, 50, 38}, {62, 28, 30}};
constexpr Rgb BOARD_FRAME{128, 140, 132};
constexpr Rgb BOARD_POST{60, 70, 76};

// A small repeatable scatter for the crowd and the grass.
uint32_t hash(int32_t a, int32_t b) {
    uint32_t h = static_cast<uint32_t>(a) * 0x9E3779B1u ^ static_cast<uint32_t>(b) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// The projection turned round, at the centre of a back-buffer pixel: y - x
// for its column, and (x + y) / 2 - z for its row.
constexpr int32_t column_centre(int c) { return WORLD_PER_PIXEL * c + WORLD_PER_PIXEL / 2 - COLUMN_OFFSET; }
constexpr int32_t row_centre(int r) { return WORLD_PER_PIXEL * r + WORLD_PER_PIXEL / 2 - ROW_OFFSET; }

// World ground point at the centre of back-buffer pixel (c, r).
void ground_point(int c, int r, int32_t& x, int32_t& y) {
    const int32_t u = column_centre(c);            // y - x
    const int32_t v = 2 * row_centre(r);           // x + y
    y = (u + v) / 2;
    x = (v - u) / 2;
}

// Height on the back wall's plane that pixel (c, r) looks at; negative below ground.
int32_t back_wall_height(int c, int r) {
    const int32_t x = WALL_BEHIND_P1 - column_centre(c);
    return (x + WALL_BEHIND_P1) / 2 - row_centre(r);
}

Rgb ground_colour(int32_t x, int32_t y, int c, int r) {
    const int32_t ax = std::abs(x), ay = std::abs(y);
    if (ax <= DOUBLES_X && ay <= BASE_Y) return COURT;
    if (ax <= RUNOFF_X && ay <= RUNOFF_Y) return RUNOFF;
    // Mown stripes across the grass, with a little grain.
    Rgb g = ((x >> 9) & 1) ? GRASS : scale(GRASS, 108, 100);
    if (hash(c, r) % 9 == 0) g = scale(g, 92, 100);
    return g;
}

Rgb wall_colour(int c, int r, int32_t z) {
    if (z > BACK_WALL_HEIGHT) {
        // Terraces behind the wall: steps parallel to it, a few spectators.
        const int band = (2 * r + c) / 6;
        Rgb s = (band & 1) ? STANDS : STANDS_STEP;
        const uint32_t h = hash(c * 3 + 1, r * 7 + 2);
        if (h % 17 == 0) {
            static constexpr Rgb CROWD[] = {{70, 62, 60}, {56, 66, 86}, {80, 72, 56}, {60, 76, 72}};
            s = CROWD[(h >> 8) % 4];
        }
        return s;
    }
    if (z > BACK_WALL_HEIGHT - 64) return WALL_RIM;
    if (z < 64) return WALL_FOOT;
    return WALL;
}

// Ground marking along y at x = X, one pixel per column.
void line_along_y(Canvas& c, int first, int32_t X, int32_t y0, int32_t y1, Rgb colour) {
    for (int col = project_column(X, y0); col <= project_column(X, y1); ++col) {
        int32_t y = column_centre(col) + X;
        y = y < y0 ? y0 : (y > y1 ? y1 : y);
        put(c, col - first, project_row(X, y, 0), colour);
    }
}

// Ground marking along x at y = Y, one pixel per column.
void line_along_x(Canvas& c, int first, int32_t Y, int32_t x0, int32_t x1, Rgb colour) {
    for (int col = project_column(x1, Y); col <= project_column(x0, Y); ++col) {
        int32_t x = Y - column_centre(col);
        x = x < x0 ? x0 : (x > x1 ? x1 : x);
        put(c, col - first, project_row(x, Y, 0), colour);
    }
}

void paint_net(Canvas& c, int first) {
    for (int col = project_column(NET_POST_X, 0); col <= project_column(-NET_POST_X, 0); ++col) {
        const int32_t x = -column_centre(col);
        const int row = project_row(x, 0, 0);
        put(c, col - first, row - 1, NET_MESH);
        put(c, col - first, row - 2, ((col & 1) ? NET_MESH : mix(NET_MESH, LINE, 90)));
        put(c, col - first, row - 3, NET_TAPE);
    }
    for (int32_t s : {-1, 1}) {
        const int col = project_column(s * NET_POST_X, 0) - first;
        const int row = project_row(s * NET_POST_X, 0, 0);
        for (int k = 0; k <= 3; ++k) put(c, col, row - k, POST);
    }
}

// The stamps sit in a staircase of card slots: the points word, then the
// games figure higher up, then the sets figure higher again. Each slot holds
// player 1 above player 2, split by a rule.
struct Slot {
    int left, right, top, split, bottom;
};
// A slot frames the two stamps of one kind, with a column to spare on the
// left of a word; a figure is drawn a column in already.
constexpr Slot slot_for(const BoardSpot at[2], int w, int h, int spare_left) {
    return Slot{at[0].left - spare_left, at[0].left + w, at[0].top - 1, at[1].top - 1, at[1].top + h - 1};
}
constexpr Slot SLOTS[] = {
    slot_for(BOARD_POINTS, WORD_W, WORD_H, 1),
    slot_for(BOARD_GAMES, DIGIT_W, DIGIT_H, 0),
    slot_for(BOARD_SETS, DIGIT_W, DIGIT_H, 0),
};
static_assert(SLOTS[0].left == 22 && SLOTS[0].right == 33 && SLOTS[0].bottom == 31 &&
              SLOTS[2].top == 12 && SLOTS[2].split == 19 && SLOTS[2].bottom == 26);

void paint_scoreboard(Canvas& c, int first) {
    // Two posts down to the wall top.
    for (int post : {26, 40})
        for (int r = 30; r < 44; ++r) {
            put(c, post - first, r, BOARD_POST);
            put(c, post + 1 - first, r, scale(BOARD_POST, 70, 100));
        }
    // A light rim round the whole staircase, black rules between the slots,
    // and each slot its own dark tint, so a word and the figure beside it never
    // read as one number. Nothing light touches a stamp.
    for (const Slot& s : SLOTS)
        fill_rect(c, s.left - 1 - first, s.top - 1, s.right - s.left + 3, s.bottom - s.top + 3, BOARD_FRAME);
    for (const Slot& s : SLOTS)
        fill_rect(c, s.left - first, s.top, s.right - s.left + 1, s.bottom - s.top + 1, BOARD);
    for (size_t k = 0; k < std::size(SLOTS); ++k) {
        const Slot& s = SLOTS[k];
        fill_rect(c, s.left + 1 - first, s.top + 1, s.right - s.left - 1, s.split - s.top - 1, BOARD_CELL[k]);
        fill_rect(c, s.left + 1 - first, s.split + 1, s.right - s.left - 1, s.bottom - s.split - 1, BOARD_CELL[k]);
    }
}

}  // namespace

Canvas paint_court(int first, int width) {
    Canvas c = make_canvas(width, COURT_H, GRASS);
    for (int r = 0; r < COURT_H; ++r)
        for (int i = 0; i < width; ++i) {
            const int col = first + i;
            const int32_t z = back_wall_height(col, r);
            int32_t x, y;
            ground_point(col, r, x, y);
            put(c, i, r, z >= 0 ? wall_colour(col, r, z) : ground_colour(x, y, col, r));
        }
    for (int32_t s : {-1, 1}) {
        line_along_y(c, first, s * DOUBLES_X, -BASE_Y, BASE_Y, LINE);
        line_along_y(c, first, s * SINGLES_X, -BASE_Y, BASE_Y, LINE);
        line_along_x(c, first, s * BASE_Y, -DOUBLES_X, DOUBLES_X, LINE);
        line_along_x(c, first, s * SERVICE_Y, -SINGLES_X, SINGLES_X, LINE);
        // Centre marks on the end lines.
        line_along_y(c, first, 0, s > 0 ? BASE_Y - 128 : -BASE_Y, s > 0 ? BASE_Y : -BASE_Y + 128, LINE);
    }
    line_along_y(c, first, 0, -SERVICE_Y, SERVICE_Y, LINE);
    line_along_x(c, first, 0, -NET_POST_X, NET_POST_X, LINE);
    paint_net(c, first);
    paint_scoreboard(c, first);
    return c;
}
