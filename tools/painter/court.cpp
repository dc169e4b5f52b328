// The court picture: the game's own projection turned round, so every
// back-buffer pixel asks which piece of the world it shows.
#include <cstdlib>

#include "render/render.hpp"
#include "sim/records.hpp"
#include "tools/painter/font.hpp"
#include "tools/painter/pictures.hpp"

namespace {

// Court markings in world units. The ball is aimed within about +-900 across,
// so the singles lines frame the aim and the doubles alleys give the bodies room.
constexpr int32_t DOUBLES_X = 1536;
constexpr int32_t SINGLES_X = 1152;
constexpr int32_t SERVICE_Y = 1536;
constexpr int32_t BASE_Y = END_LINE;
constexpr int32_t BACK_WALL_HEIGHT = 640;

constexpr Rgb SURROUND{46, 104, 84};
constexpr Rgb COURT{44, 88, 156};
constexpr Rgb LINE{236, 240, 236};
constexpr Rgb WALL{34, 62, 70};
constexpr Rgb WALL_TOP{70, 104, 108};
constexpr Rgb STANDS{22, 32, 44};

// World point at the centre of a back-buffer pixel, on the ground.
void ground_point(int c, int r, int32_t& x, int32_t& y) {
    const int32_t u = 64 * c + 32 - 4768;          // y - x
    const int32_t v = 2 * (64 * r + 32 - 5280);    // x + y
    y = (u + v) / 2;
    x = (v - u) / 2;
}

Rgb ground_colour(int32_t x, int32_t y) {
    if (std::abs(x) <= DOUBLES_X && std::abs(y) <= BASE_Y) return COURT;
    return SURROUND;
}

void line_world(Canvas& c, int first, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Rgb colour) {
    const int32_t dx = x1 - x0, dy = y1 - y0;
    const int32_t n = (std::abs(dx) > std::abs(dy) ? std::abs(dx) : std::abs(dy)) / 16 + 1;
    for (int32_t i = 0; i <= n; ++i) {
        const int32_t x = x0 + dx * i / n, y = y0 + dy * i / n;
        put(c, project_column(x, y) - first, project_row(x, y, 0), colour);
    }
}

}  // namespace

Canvas paint_court(int first, int width) {
    Canvas c = make_canvas(width, COURT_H, SURROUND);
    for (int r = 0; r < COURT_H; ++r)
        for (int i = 0; i < width; ++i) {
            int32_t x, y;
            ground_point(first + i, r, x, y);
            Rgb colour = ground_colour(x, y);
            // A point of the back wall's plane seen through this pixel.
            const int32_t u = 64 * (first + i) + 32 - 4768;
            const int32_t wx = WALL_BEHIND_P1 - u;
            const int32_t wz = (wx + WALL_BEHIND_P1) / 2 + 5248 - 64 * r;
            if (wz >= 0) colour = wz <= BACK_WALL_HEIGHT ? (wz > BACK_WALL_HEIGHT - 64 ? WALL_TOP : WALL) : STANDS;
            put(c, i, r, colour);
        }
    for (int32_t s : {-1, 1}) {
        line_world(c, first, s * DOUBLES_X, -BASE_Y, s * DOUBLES_X, BASE_Y, LINE);
        line_world(c, first, s * SINGLES_X, -BASE_Y, s * SINGLES_X, BASE_Y, LINE);
        line_world(c, first, -DOUBLES_X, s * BASE_Y, DOUBLES_X, s * BASE_Y, LINE);
        line_world(c, first, -SINGLES_X, s * SERVICE_Y, SINGLES_X, s * SERVICE_Y, LINE);
    }
    line_world(c, first, 0, -SERVICE_Y, 0, SERVICE_Y, LINE);
    line_world(c, first, -DOUBLES_X - 128, 0, DOUBLES_X + 128, 0, LINE);
    // Scoreboard panel.
    fill_rect(c, 21 - first, 11, 24, 22, Rgb{16, 20, 26});
    return c;
}
