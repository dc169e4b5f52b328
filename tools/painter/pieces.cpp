// The small pictures: the ball with its soft edge and the scoreboard masks.
#include <cmath>

#include "tools/painter/font.hpp"
#include "tools/painter/pictures.hpp"

namespace {

constexpr Rgb MASK_OFF{0, 0, 0};
constexpr Rgb MASK_ON{255, 255, 255};

// Stamps a 4 x 6 figure into a mask with its top-left corner at (x, 0).
void stamp_small(Canvas& mask, int x, char ch) {
    for (int row = 0; row < SMALL_H; ++row)
        for (int col = 0; col < SMALL_W; ++col)
            if (small_glyph_pixel(ch, col, row)) put(mask, x + col, row, MASK_ON);
}

// How much of ball pixel (i, j) the round ball covers, 0..255, from 8 x 8 samples.
int ball_cover(int i, int j) {
    const double centre = (BALL_SIZE - 1) / 2.0, radius = BALL_SIZE / 2.0 - 0.1;
    int hits = 0;
    for (int sy = 0; sy < 8; ++sy)
        for (int sx = 0; sx < 8; ++sx) {
            const double dx = i - 0.5 + (sx + 0.5) / 8 - centre;
            const double dy = j - 0.5 + (sy + 0.5) / 8 - centre;
            if (dx * dx + dy * dy <= radius * radius) ++hits;
        }
    return hits * 255 / 64;
}

}  // namespace

Canvas paint_ball() {
    // Lit from the upper left like the bodies' bright top; the darker rim keeps
    // the ball apart from the yellow bodies when it flies in front of them.
    const double centre = (BALL_SIZE - 1) / 2.0, radius = BALL_SIZE / 2.0;
    const double lx = -0.45, ly = -0.55, lz = 0.70;
    Canvas c = make_canvas(BALL_SIZE, BALL_SIZE, Rgb{0, 0, 0});
    for (int j = 0; j < BALL_SIZE; ++j)
        for (int i = 0; i < BALL_SIZE; ++i) {
            double nx = (i - centre) / radius, ny = (j - centre) / radius;
            double d2 = nx * nx + ny * ny;
            if (d2 > 0.98) {
                const double k = std::sqrt(0.98 / d2);
                nx *= k;
                ny *= k;
                d2 = 0.98;
            }
            const double nz = std::sqrt(1.0 - d2);
            double light = nx * lx + ny * ly + nz * lz;
            if (light < 0) light = 0;
            const double shade = 0.45 + 0.65 * light;
            double r = 200 * shade, g = 232 * shade, b = 48 * shade;
            const double shine = std::pow(light, 12) * 200;
            r += shine;
            g += shine;
            b += shine;
            if (d2 > 0.55) {  // rim
                const double t = (d2 - 0.55) / 0.43;
                r *= 1 - 0.45 * t;
                g *= 1 - 0.40 * t;
                b *= 1 - 0.45 * t;
            }
            auto ch = [](double v) { return static_cast<uint8_t>(v > 255 ? 255 : (v < 0 ? 0 : v)); };
            put(c, i, j, Rgb{ch(r), ch(g), ch(b)});
        }
    return c;
}

Canvas paint_ball_alpha() {
    Canvas c = make_canvas(BALL_SIZE, BALL_SIZE, MASK_OFF);
    for (int j = 0; j < BALL_SIZE; ++j)
        for (int i = 0; i < BALL_SIZE; ++i) {
            const uint8_t a = static_cast<uint8_t>(ball_cover(i, j));
            put(c, i, j, Rgb{a, a, a});
        }
    return c;
}

Canvas paint_board_word(int word) {
    static constexpr const char* WORDS[] = {"00", "15", "30", "40", "A"};
    Canvas c = make_canvas(WORD_W, WORD_H, MASK_OFF);
    const char* text = WORDS[word];
    if (text[1] == '\0') {
        stamp_small(c, (WORD_W - 1 - SMALL_W) / 2, text[0]);
    } else {
        stamp_small(c, 0, text[0]);
        stamp_small(c, SMALL_W + 1, text[1]);
    }
    return c;
}

Canvas paint_digit(int digit) {
    Canvas c = make_canvas(DIGIT_W, DIGIT_H, MASK_OFF);
    // The figure keeps clear of the mask's left column: the games figure
    // then stands two columns off the points word, and the sets figure one
    // column off the games figure.
    stamp_small(c, 1, static_cast<char>('0' + digit));
    return c;
}
