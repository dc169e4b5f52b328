// The pad: one raw word per read, turned into per-bit states, the players'
// control flags, the computer-toggle requests, quit and the help screen.
#include "platform/buttons.hpp"
#include "platform/clock.hpp"
#include "platform/screen.hpp"
#include "render/render.hpp"
#include "shell/shell.hpp"

namespace {

constexpr uint32_t BUTTON_MASK = 0x7FFFF;

// A failed read leaves the last word here, so it then counts as unchanged.
uint32_t read_buffer = 0;

uint32_t read_masked(const MatchState& state) {
    buttons_read(state.gpio_fd, &read_buffer);
    return read_buffer & BUTTON_MASK;
}

void store_changed_bits(uint32_t word, uint32_t previous) {
    uint32_t changed = word ^ previous;
    for (int b = 0; b < 19; ++b)
        if (changed & (1u << b)) button_state[b] = static_cast<uint8_t>((word >> b) & 1u);
}

uint8_t any(int a, int b, int c) {
    return (button_state[a] | button_state[b] | button_state[c]) ? 1 : 0;
}

// Polls inside the help screen touch only the bit states and the last word.
void poll_while_blocked(MatchState& state) {
    uint32_t word = read_masked(state);
    if (word != state.prev_buttons) {
        store_changed_bits(word, state.prev_buttons);
        state.prev_buttons = word;
    }
}

}  // namespace

void poll_buttons(MatchState& state) {
    uint32_t word = read_masked(state);
    if (word == state.prev_buttons) {
        state.quit_requested = 0;
        return;
    }
    store_changed_bits(word, state.prev_buttons);
    if (button_state[12]) state.cpu_toggle_request[0] = 1;
    if (button_state[15]) state.cpu_toggle_request[1] = 1;
    state.quit_requested = button_state[8] ? 1 : 0;
    state.prev_buttons = word;

    Player& p1 = state.players[0];
    p1.crawl_plus = any(2, 3, 4);
    p1.crawl_minus = any(0, 6, 7);
    p1.jump = p1.jump_button = button_state[10];
    Player& p2 = state.players[1];
    p2.crawl_plus = button_state[14];
    p2.crawl_minus = button_state[13];
    p2.jump = p2.jump_button = button_state[11];

    if (button_state[9]) help_screen(state);
}

// Stays up until the help button has been released and pressed again.
void help_screen(MatchState& state) {
    show_fullscreen(state.help_image, state.framebuffer);
    screen_shown(Shown::help);
    while (button_state[9] == 1) {
        poll_while_blocked(state);
        delay(15);
    }
    while (button_state[9] == 0) {
        poll_while_blocked(state);
        delay(15);
    }
}

void apply_toggles(MatchState& state) {
    for (int i = 0; i < 2; ++i) {
        if (state.cpu_toggle_request[i]) {
            state.cpu_toggle_request[i] = 0;
            Player& p = state.players[i];
            p.cpu_controlled = p.cpu_controlled ? 0 : 1;
        }
    }
    Player& p1 = state.players[0];
    Player& p2 = state.players[1];
    if ((p1.cpu_controlled != 0) == (p2.cpu_controlled != 0)) return;
    // One human against the computer may jump with either jump button.
    Player& cpu = p1.cpu_controlled ? p1 : p2;
    Player& human = p1.cpu_controlled ? p2 : p1;
    if (cpu.jump_button)
        human.jump = 1;
    else if (!p1.jump_button && !p2.jump_button)
        human.jump = 0;
}
