// What the desktop window takes from its program before it opens: the
// window's size and mode, and which keys and gamepad inputs hold which of the
// pad's buttons. The program reads these from its settings; the backend knows
// the inputs by name, nothing of what the buttons do.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/pad.hpp"

enum class DesktopInputKind : uint8_t { key, gamepad_button, gamepad_hat, gamepad_axis };

// One key, or one button, hat direction or axis direction of the first
// gamepad plugged in.
struct DesktopInput {
    DesktopInputKind kind;
    int32_t number;               // the key's code, or the button's, hat's or axis' number
    int32_t direction;            // hat: DESKTOP_HAT_*; axis: -1 or +1; otherwise 0
};

constexpr int32_t DESKTOP_HAT_UP = 1, DESKTOP_HAT_RIGHT = 2, DESKTOP_HAT_DOWN = 4,
                  DESKTOP_HAT_LEFT = 8;

// The input as a settings file names it ("w", "right ctrl", "gamepad button 3",
// "gamepad hat 0 up", "gamepad axis 1-"), in any case and with any run of
// spaces between words; false when it names none.
bool desktop_input_named(std::string_view name, DesktopInput& input);

// While the input is held, the pad reads the bit as held. Gamepad directions
// bound to PAD_UP, PAD_DOWN, PAD_LEFT or PAD_RIGHT act together as the pad's
// stick: two at once read as the one diagonal between them, as on the console.
struct DesktopBinding {
    DesktopInput input;
    PadBit bit;
};

struct DesktopSettings {
    int32_t scale = 0;            // the window's whole factor; 0: the largest that fits the screen
    bool fullscreen = false;      // start fullscreen (F11 or Alt+Enter switch while playing)
    const DesktopBinding* bindings = nullptr;  // copied by desktop_configure
    size_t binding_count = 0;
    // The inputs that mute and unmute the sound (keys and gamepad buttons;
    // mute_presses counts their presses). Copied by desktop_configure.
    const DesktopInput* mute = nullptr;
    size_t mute_count = 0;
};

// Before the screen and the buttons open. Without it the window opens at the
// largest scale that fits and no key holds any button.
void desktop_configure(const DesktopSettings& settings);

