// The machine's pad as its driver reports it: one word per read, one bit per
// held button. What the buttons do in the game is the shell's business; this
// names only which bit is which button.
#pragma once
#include <cstdint>

constexpr int PAD_BITS = 19;
constexpr uint32_t PAD_MASK = (uint32_t{1} << PAD_BITS) - 1;   // 0x7FFFF

enum PadBit : int {
    // The stick's eight directions, counter-clockwise from up.
    PAD_UP = 0, PAD_UP_LEFT = 1, PAD_LEFT = 2, PAD_DOWN_LEFT = 3,
    PAD_DOWN = 4, PAD_DOWN_RIGHT = 5, PAD_RIGHT = 6, PAD_UP_RIGHT = 7,
    PAD_START = 8, PAD_SELECT = 9,
    PAD_L = 10, PAD_R = 11,
    PAD_A = 12, PAD_B = 13, PAD_X = 14, PAD_Y = 15,
    PAD_VOLUME_DOWN = 16, PAD_VOLUME_UP = 17,
    PAD_STICK_PRESS = 18,
};

constexpr uint32_t pad_bit(PadBit b) { return uint32_t{1} << b; }
