/*
 * Turns each button word read from the pad into stored button states and, for a poll, into the
 * players' controls and requests. Both word readers compare with prev_buttons and then replace it,
 * so a held button counts as a change once. Hand-over requests stay set until hand_over_requests
 * moves them into a frame and clears them.
 */
#include "shell/pad_state.hpp"

namespace {

void store_changed_bits(PadState& pad, uint32_t word) {
    // A set bit marks a button that differs: from 0101 to 0110, only bits 0 and 1 are stored, as 0
    // and 1.
    const uint32_t changed = word ^ pad.prev_buttons;
    for (int b = 0; b < PAD_BITS; ++b)
        if (changed & (1u << b)) pad.button_state[b] = static_cast<uint8_t>((word >> b) & 1u);
}

uint8_t any(const PadState& pad, const PadBit (&bits)[3]) {
    return (pad.button_state[bits[0]] | pad.button_state[bits[1]] | pad.button_state[bits[2]]) ? 1 : 0;
}

}  // namespace

PadState fresh_pad() {
    PadState pad{};
    pad.prev_buttons = 0xFFFFFFFFu;
    return pad;
}

bool take_poll_word(PadState& pad, uint32_t word, FrameInput& in) {
    in.controls_changed = 0;
    if (word == pad.prev_buttons) {
        // A held word ends the quit request, and a help button still down does not open the screen
        // again.
        pad.quit_requested = 0;
        return false;
    }
    store_changed_bits(pad, word);
    if (pad.button_state[P1_TO_COMPUTER]) pad.cpu_toggle_request[0] = 1;
    if (pad.button_state[P2_TO_COMPUTER]) pad.cpu_toggle_request[1] = 1;
    pad.quit_requested = pad.button_state[QUIT] ? 1 : 0;
    pad.prev_buttons = word;

    in.controls_changed = 1;
    in.controls[0] = PlayerControls{any(pad, P1_PLUS), any(pad, P1_MINUS), pad.button_state[P1_JUMP]};
    in.controls[1] = PlayerControls{pad.button_state[P2_PLUS], pad.button_state[P2_MINUS],
                                    pad.button_state[P2_JUMP]};
    return pad.button_state[HELP] != 0;
}

void take_help_word(PadState& pad, uint32_t word) {
    if (word == pad.prev_buttons) return;
    store_changed_bits(pad, word);
    pad.prev_buttons = word;
}

bool help_button_down(const PadState& pad) { return pad.button_state[HELP] != 0; }

void hand_over_requests(PadState& pad, FrameInput& in) {
    in.cpu_toggle[0] = pad.cpu_toggle_request[0];
    in.cpu_toggle[1] = pad.cpu_toggle_request[1];
    pad.cpu_toggle_request[0] = pad.cpu_toggle_request[1] = 0;
}
