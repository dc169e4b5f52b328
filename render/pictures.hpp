// The game's pictures, loaded once at start-up and only read afterwards.
#pragma once
#include <cstdint>

struct Pictures {
    uint32_t* splash;                   // 320 x 240, RGB565 in bits 31..16
    uint32_t* help_image;               // 320 x 240, the help screen
    uint32_t* background;               // the court, 150 x 120
    uint16_t background_w, background_h;
    uint16_t* court16;                  // the same court as back-buffer pixels, or null
    uint32_t* ball_sprite;              // RGB565 in bits 31..16, alpha in bits 15..8
    uint16_t ball_w, ball_h;
    uint8_t* board_images[5];           // scoreboard words for points 0, 15, 30, 40, A
    uint16_t board_w, board_h;
    uint8_t* digit_images[10];          // scoreboard digits 0..9
    uint16_t digit_w, digit_h;
};
