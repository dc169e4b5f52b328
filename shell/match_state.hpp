// Everything the frame loop keeps from frame to frame, and the few values that
// rooms share without being handed the whole match.
#pragma once
#include <cstdint>
#include "sim/records.hpp"

struct MatchState {
    Player players[2];            // [0] is player 1 (side 1), [1] is player 2
    Ball ball;
    uint16_t* screen16;           // the 150 x 120 back buffer
    uint16_t* framebuffer;        // 320 x 240, row stride 320
    int gpio_fd;
    int fb_fd;
    uint32_t* help_image;
    uint32_t* background;
    uint16_t background_w, background_h;
    uint8_t* board_images[5];
    uint16_t board_w, board_h;
    uint8_t* digit_images[10];
    uint16_t digit_w, digit_h;
    const char* point_labels[5];
    int8_t points[2], games[2], sets[2];
    uint32_t point_time;          // 0: a rally is on
    int32_t point_award;          // 0 none, 1 player 1, 2 player 2
    uint32_t last_tick;
    uint32_t prev_buttons;
    int32_t quit_requested;
    uint8_t cpu_toggle_request[2];
};

extern uint8_t button_state[19];
extern int32_t target_x;
extern uint8_t last_hitter;
extern uint8_t prev_last_hitter;
extern uint8_t lob_shot;
