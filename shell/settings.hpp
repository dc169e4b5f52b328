// The window game's settings file: plain "name = value" lines, "#" starting
// a comment. It holds the window's scale and fullscreen, and which keys and
// gamepad inputs hold each of the pad's 19 buttons. A line that cannot be
// used is reported and changes nothing; every setting has its default.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop.hpp"
#include "platform/pad.hpp"

struct Settings {
    int32_t scale = 0;            // 0: the largest that fits the screen
    bool fullscreen = false;
    std::array<std::vector<DesktopInput>, PAD_BITS> buttons;  // by pad bit
    std::vector<DesktopInput> mute;   // the window's own key: sound off and on
};

// Every setting at its default.
Settings default_settings();

// The settings a file's text gives. Each line that cannot be used adds one
// warning, "PATH:LINE: what is wrong; which setting keeps which value", and
// leaves its setting as it was.
Settings read_settings(std::string_view text, const std::string& path,
                       std::vector<std::string>& warnings);

// The file written on the first start: every setting at its default, with
// what it does.
std::string default_settings_text();

// The bindings of every button, for the desktop window.
std::vector<DesktopBinding> settings_bindings(const Settings& settings);

// The settings file's name for a pad button ("pad_up", "pad_start", ...).
const char* pad_button_setting(PadBit bit);
