// Every picture the game loads, painted from nothing.
#pragma once
#include "render/render.hpp"
#include "tools/painter/canvas.hpp"

constexpr int COURT_W = BACK_W, COURT_H = BACK_H;
constexpr int SCREEN_MARGIN = 10;                // screen columns beside the enlarged court
constexpr int BALL_SIZE = 7;
constexpr int WORD_W = 10, WORD_H = 7;           // scoreboard words "00", "15", "A" ...
constexpr int DIGIT_W = 5, DIGIT_H = 7;          // scoreboard games and sets

// The court as the back buffer shows it, for back-buffer columns `first` to
// `first + width - 1` (0 to 149 is the picture itself; columns beyond it are the
// same scene continued, for the screen's side strips).
Canvas paint_court(int first = 0, int width = COURT_W);
Canvas paint_ball();
Canvas paint_ball_alpha();
// word 0..4: "00", "15", "30", "40", "A".
Canvas paint_board_word(int word);
Canvas paint_digit(int digit);
Canvas paint_splash();
Canvas paint_help();
// The desktop's icon of the game, size x size, with its opacity.
void paint_icon(int size, Canvas& colour, Canvas& alpha);
// The sizes it is painted at for the desktop's icon theme.
constexpr int ICON_SIZES[] = {16, 32, 48, 64, 128, 256};
