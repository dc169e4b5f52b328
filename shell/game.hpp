// Everything the running game keeps: the match (the rules' own value), the
// pictures, the devices and buffers, and the state of the buttons, which the
// shell turns into each frame's input.
#pragma once
#include <cstdint>

#include "platform/pad.hpp"
#include "render/pictures.hpp"
#include "sim/frame.hpp"
#include "sim/match_state.hpp"

struct Game {
    MatchState match;
    Pictures pictures;
    uint16_t* screen16;           // the 150 x 120 back buffer
    uint16_t* framebuffer;        // 320 x 240, row stride 320
    int gpio_fd;
    int fb_fd;
    uint32_t seed;                // the match's seed, from the calendar (or the runner)
    uint32_t last_tick;           // the clock at the previous frame

    // The pad: the word as it stood at the last change, each bit's state, and
    // what the poll asked of the frame.
    uint32_t read_buffer;         // a failed read leaves the last word here
    uint32_t prev_buttons;
    uint8_t button_state[PAD_BITS];
    int32_t quit_requested;
    uint8_t cpu_toggle_request[2];
    uint8_t help_released;        // the help screen's button was let go since it came up

    FrameInput input;             // what the last frame's rules read
    FrameEvents events;           // and what happened in it
};
