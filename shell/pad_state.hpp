// What the shell keeps of the pad from frame to frame, and the game's meaning
// of its buttons: a poll's word turned into the players' controls, the
// requests to hand a player to the computer, quit and the help screen. Pure
// functions of the state and the words read, so that a network match can
// take the same words on both machines and roll them back.
#pragma once
#include <cstdint>

#include "platform/pad.hpp"
#include "sim/frame.hpp"

struct PadState {
    uint32_t prev_buttons;        // the masked word as it stood at the last change
    uint8_t button_state[PAD_BITS];
    int32_t quit_requested;
    uint8_t cpu_toggle_request[2];
    friend bool operator==(const PadState&, const PadState&) = default;
};

// What the game's buttons do.
constexpr PadBit P1_PLUS[] = {PAD_LEFT, PAD_DOWN_LEFT, PAD_DOWN};     // toward the lower left
constexpr PadBit P1_MINUS[] = {PAD_UP, PAD_RIGHT, PAD_UP_RIGHT};      // toward the upper right
constexpr PadBit P1_JUMP = PAD_L, P2_JUMP = PAD_R;
constexpr PadBit P2_PLUS = PAD_X, P2_MINUS = PAD_B;
constexpr PadBit P1_TO_COMPUTER = PAD_A, P2_TO_COMPUTER = PAD_Y;
constexpr PadBit QUIT = PAD_START, HELP = PAD_SELECT;

// The state before the first poll: no masked word has every bit set, so the
// first poll always sees a change.
PadState fresh_pad();
// The poll's word of a frame: sets the frame's controls when the word
// changed, the hand-over requests and quit. True when it opens the help
// screen.
bool take_poll_word(PadState& pad, uint32_t word, FrameInput& in);
// A word read while the help screen is up: only the bits' states change.
void take_help_word(PadState& pad, uint32_t word);
bool help_button_down(const PadState& pad);
// The frame carries out the hand-overs asked for in its poll.
void hand_over_requests(PadState& pad, FrameInput& in);
