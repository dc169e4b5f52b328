// One frame of the match: court, scoreboard, shadows, then the ball and the two
// bodies in an order that stands in for depth sorting. Reads the match only.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "render/render.hpp"
#include "render/scoreboard.hpp"

namespace {

constexpr uint16_t WHITE = 0xFFFF, BLACK = 0x0000;

struct Corner {
    int32_t c, r;
};

inline Corner corner(int32_t x, int32_t y, int32_t z) {
    return Corner{project_column(x, y), project_row(x, y, z)};
}

inline void quad(uint16_t* screen16, Corner a, Corner b, Corner c, Corner d, uint16_t colour) {
    fill_quad(screen16, a.c, a.r, b.c, b.r, c.c, c.r, d.c, d.r, colour);
}

inline void line(uint16_t* screen16, Corner from, Corner to, uint16_t colour) {
    draw_line(screen16, from.c, from.r, to.c, to.r, colour);
}

// Games and sets show their last decimal digit. The counters never go below
// zero in play; should one ever do, the digit of its magnitude is shown rather
// than reaching outside the ten pictures.
inline int last_digit(int value) {
    const int d = value % 10;
    return d < 0 ? -d : d;
}

inline void stamp_points(uint16_t* screen16, const Pictures& pics, int points, BoardSpot at) {
    if (points < 0 || points > 4) return;   // only 0, 15, 30, 40 and advantage have a word
    draw_mask(screen16, pics.board_images[points], pics.board_w, pics.board_h, at.left, at.top);
}

inline void stamp_digit(uint16_t* screen16, const Pictures& pics, int value, BoardSpot at) {
    draw_mask(screen16, pics.digit_images[last_digit(value)], pics.digit_w, pics.digit_h, at.left,
              at.top);
}

// Strictly nearer on one axis; a ball level with the near faces is behind.
inline bool ball_in_front(const Ball& ball, const Player& p) {
    return ball.x > p.x_max || ball.z > p.z_max || ball.y > p.y_max;
}

inline void draw_ball(uint16_t* screen16, const Pictures& pics, const Ball& ball) {
    // The sprite's centre is a 16-bit position; the ball never flies that far out.
    blit_sprite(screen16, pics.ball_sprite, pics.ball_w, pics.ball_h,
                static_cast<int16_t>(project_column(ball.x, ball.y)),
                static_cast<int16_t>(project_row(ball.x, ball.y, ball.z)), BLIT_ALPHA);
}

}  // namespace

void draw_player_box(uint16_t* screen16, const Player& p) {
    const Corner near_bottom = corner(p.x_max, p.y_max, p.z_min);
    const Corner near_top = corner(p.x_max, p.y_max, p.z_max);
    const Corner left_bottom = corner(p.x_max, p.y_min, p.z_min);
    const Corner left_top = corner(p.x_max, p.y_min, p.z_max);
    const Corner right_bottom = corner(p.x_min, p.y_max, p.z_min);
    const Corner right_top = corner(p.x_min, p.y_max, p.z_max);
    const Corner far_top = corner(p.x_min, p.y_min, p.z_max);

    quad(screen16, near_bottom, left_bottom, left_top, near_top, p.face_colors[0]);   // x = x_max
    quad(screen16, near_bottom, right_bottom, right_top, near_top, p.face_colors[1]); // y = y_max
    quad(screen16, near_top, right_top, far_top, left_top, p.face_colors[2]);         // top

    // Highlights on the three edges at the nearest top corner, then the
    // outline; the outline comes last so the shared end pixels turn black.
    line(screen16, near_bottom, near_top, WHITE);
    line(screen16, left_top, near_top, WHITE);
    line(screen16, right_top, near_top, WHITE);
    line(screen16, near_bottom, left_bottom, BLACK);
    line(screen16, left_top, left_bottom, BLACK);
    line(screen16, left_top, far_top, BLACK);
    line(screen16, right_top, far_top, BLACK);
    line(screen16, right_top, right_bottom, BLACK);
    line(screen16, near_bottom, right_bottom, BLACK);
}

// The light moves a point at height z by z / 2 towards +x.
void draw_player_shadow(uint16_t* screen16, const Player& p) {
    const int32_t xs_min = p.x_min + (p.z_min >> 1);
    const int32_t xs_max = p.x_max + (p.z_max >> 1);
    const Corner a = corner(xs_max, p.y_max, 0), b = corner(xs_max, p.y_min, 0);
    const Corner c = corner(xs_min, p.y_min, 0), d = corner(xs_min, p.y_max, 0);
    shade_quad(screen16, a.c, a.r, b.c, b.r, c.c, c.r, d.c, d.r);
}

// Two pixels straight below the ball, always the court darkened once, so it
// does not add to a body's shadow. The court is read with a stride of 150.
void draw_ball_shadow(uint16_t* screen16, const uint32_t* background, const Ball& ball) {
    if (background == nullptr) return;
    const int32_t row = project_row(ball.x, ball.y, 0);
    const int32_t c = project_column(ball.x, ball.y);
    if (static_cast<uint32_t>(row) >= static_cast<uint32_t>(BACK_H)) return;
    // Unsigned, so c - 1 cannot overflow and a negative column falls out.
    for (uint32_t column = static_cast<uint32_t>(c) - 1u, k = 0; k < 2; ++k, ++column) {
        if (column >= static_cast<uint32_t>(BACK_W)) continue;
        const uint32_t at = static_cast<uint32_t>(row) * BACK_W + column;
        screen16[at] = darken(static_cast<uint16_t>(background[at] >> 16));
    }
}

uint16_t* court_in_back_buffer_form(const uint32_t* background, uint16_t w, uint16_t h) {
    if (background == nullptr || w != BACK_W || h != BACK_H) return nullptr;
    auto* court = static_cast<uint16_t*>(malloc(BACK_W * BACK_H * sizeof(uint16_t)));
    if (court == nullptr) return nullptr;
    blit_sprite(court, background, w, h, BACK_W / 2, BACK_H / 2, BLIT_OPAQUE);
    return court;
}

namespace {

// The court over the whole buffer. Both buffers come from the allocator, so
// they lie on word boundaries, and then the copy goes in blocks of 64 bytes
// that the compiler copies inline: four-register loads and stores on the
// console, vector moves on x86-64 (where the C library would copy this much
// with a string instruction that callgrind counts byte by byte).
void copy_court(uint16_t* screen16, const uint16_t* court16) {
    constexpr size_t BYTES = BACK_W * BACK_H * sizeof(uint16_t), BLOCK = 64;
    constexpr size_t WHOLE = BYTES / BLOCK * BLOCK;
    if ((reinterpret_cast<uintptr_t>(screen16) | reinterpret_cast<uintptr_t>(court16)) % 4 != 0) {
        memcpy(screen16, court16, BYTES);
        return;
    }
    uint8_t* dst = std::assume_aligned<4>(reinterpret_cast<uint8_t*>(screen16));
    const uint8_t* src = std::assume_aligned<4>(reinterpret_cast<const uint8_t*>(court16));
#pragma GCC unroll 2
    for (size_t b = 0; b < WHOLE; b += BLOCK) memcpy(dst + b, src + b, BLOCK);
    memcpy(dst + WHOLE, src + WHOLE, BYTES - WHOLE);
}

}  // namespace

void draw_scene(const MatchState& s, const Pictures& pics, uint16_t* screen16) {
    // The court covers the whole buffer: the picture as the back buffer's
    // pixels where start-up made them, otherwise the picture itself.
    if (pics.court16 != nullptr)
        copy_court(screen16, pics.court16);
    else
        blit_sprite(screen16, pics.background, pics.background_w, pics.background_h, BACK_W / 2,
                    BACK_H / 2, BLIT_OPAQUE);

    for (int i = 0; i < 2; ++i) stamp_points(screen16, pics, s.points[i], BOARD_POINTS[i]);
    for (int i = 0; i < 2; ++i) stamp_digit(screen16, pics, s.games[i], BOARD_GAMES[i]);
    for (int i = 0; i < 2; ++i) stamp_digit(screen16, pics, s.sets[i], BOARD_SETS[i]);

    draw_player_shadow(screen16, s.players[0]);
    draw_player_shadow(screen16, s.players[1]);
    // Only a court of the full 150 x 120 can be read with the shadow's stride.
    if (pics.background_w == BACK_W && pics.background_h == BACK_H)
        draw_ball_shadow(screen16, pics.background, s.ball);

    // Far body always before near body; the ball slots in by two tests, the
    // second made only when the ball is in front of the far body.
    if (!ball_in_front(s.ball, s.players[0])) {
        draw_ball(screen16, pics, s.ball);
        draw_player_box(screen16, s.players[0]);
        draw_player_box(screen16, s.players[1]);
    } else if (!ball_in_front(s.ball, s.players[1])) {
        draw_player_box(screen16, s.players[0]);
        draw_ball(screen16, pics, s.ball);
        draw_player_box(screen16, s.players[1]);
    } else {
        draw_player_box(screen16, s.players[0]);
        draw_player_box(screen16, s.players[1]);
        draw_ball(screen16, pics, s.ball);
    }
}
