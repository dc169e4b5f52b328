// The pad: one raw word per read, turned into per-bit states, the players'
// controls, the requests to hand a player to the computer, quit and the help
// screen.
#include "platform/buttons.hpp"
#include "platform/clock.hpp"
#include "platform/screen.hpp"
#include "render/render.hpp"
#include "shell/shell.hpp"

namespace {

// What each button does in the game.
constexpr PadBit P1_PLUS[] = {PAD_LEFT, PAD_DOWN_LEFT, PAD_DOWN};     // toward the lower left
constexpr PadBit P1_MINUS[] = {PAD_UP, PAD_RIGHT, PAD_UP_RIGHT};      // toward the upper right
constexpr PadBit P1_JUMP = PAD_L, P2_JUMP = PAD_R;
constexpr PadBit P2_PLUS = PAD_X, P2_MINUS = PAD_B;
constexpr PadBit P1_TO_COMPUTER = PAD_A, P2_TO_COMPUTER = PAD_Y;
constexpr PadBit QUIT = PAD_START, HELP = PAD_SELECT;
constexpr uint32_t HELP_POLL_MS = 15;

uint32_t read_masked(Game& g) {
    buttons_read(g.gpio_fd, &g.read_buffer);
    return g.read_buffer & PAD_MASK;
}

void store_changed_bits(Game& g, uint32_t word) {
    const uint32_t changed = word ^ g.prev_buttons;
    for (int b = 0; b < PAD_BITS; ++b)
        if (changed & (1u << b)) g.button_state[b] = static_cast<uint8_t>((word >> b) & 1u);
}

uint8_t any(const Game& g, const PadBit (&bits)[3]) {
    return (g.button_state[bits[0]] | g.button_state[bits[1]] | g.button_state[bits[2]]) ? 1 : 0;
}

// Polls inside the help screen touch only the bit states and the last word.
void poll_while_blocked(Game& g) {
    const uint32_t word = read_masked(g);
    if (word != g.prev_buttons) {
        store_changed_bits(g, word);
        g.prev_buttons = word;
    }
}

}  // namespace

void poll_buttons(Game& g) {
    if (poll_frame_buttons(g)) help_screen(g);
}

bool poll_frame_buttons(Game& g) {
    FrameInput& in = g.input;
    in.controls_changed = 0;
    const uint32_t word = read_masked(g);
    if (word == g.prev_buttons) {
        g.quit_requested = 0;
        return false;
    }
    store_changed_bits(g, word);
    if (g.button_state[P1_TO_COMPUTER]) g.cpu_toggle_request[0] = 1;
    if (g.button_state[P2_TO_COMPUTER]) g.cpu_toggle_request[1] = 1;
    g.quit_requested = g.button_state[QUIT] ? 1 : 0;
    g.prev_buttons = word;

    in.controls_changed = 1;
    in.controls[0] = PlayerControls{any(g, P1_PLUS), any(g, P1_MINUS), g.button_state[P1_JUMP]};
    in.controls[1] = PlayerControls{g.button_state[P2_PLUS], g.button_state[P2_MINUS],
                                    g.button_state[P2_JUMP]};
    return g.button_state[HELP] != 0;
}

// Stays up until the help button has been released and pressed again: a
// pause between every two polls, and one after the last.
void help_screen(Game& g) {
    open_help_screen(g);
    bool up = true;
    do {
        up = poll_help_screen(g);
        delay(HELP_POLL_MS);
    } while (up);
}

void open_help_screen(Game& g) {
    show_fullscreen(g.pictures.help_image, g.framebuffer);
    screen_shown(Shown::help);
    g.help_released = 0;
}

bool poll_help_screen(Game& g) {
    poll_while_blocked(g);
    if (g.button_state[HELP] == 0) g.help_released = 1;
    return !(g.help_released && g.button_state[HELP] == 1);
}
