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
    Canvas c = make_canvas(BALL_SIZE, BALL_SIZE, Rgb{210, 236, 60});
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
    stamp_small(c, 0, static_cast<char>('0' + digit));
    return c;
}
