// The desktop's inputs by name, as a settings file writes them. Only SDL's
// key codes are needed here, not SDL itself, so the names can be read (and
// tested) without a display.
#include <SDL_keysym.h>

#include <cctype>
#include <charconv>
#include <string>

#include "platform/desktop.hpp"

namespace {

struct KeyName {
    const char* name;
    SDLKey key;
};

// Letters and digits are named by themselves (see key_named); everything
// else by a word, so that no name holds the "," between inputs or the "#"
// of a comment.
constexpr KeyName KEY_NAMES[] = {
    {"up", SDLK_UP}, {"down", SDLK_DOWN}, {"left", SDLK_LEFT}, {"right", SDLK_RIGHT},
    {"space", SDLK_SPACE}, {"return", SDLK_RETURN}, {"enter", SDLK_RETURN}, {"tab", SDLK_TAB},
    {"backspace", SDLK_BACKSPACE}, {"escape", SDLK_ESCAPE}, {"esc", SDLK_ESCAPE},
    {"insert", SDLK_INSERT}, {"delete", SDLK_DELETE}, {"home", SDLK_HOME}, {"end", SDLK_END},
    {"page up", SDLK_PAGEUP}, {"page down", SDLK_PAGEDOWN},
    {"left shift", SDLK_LSHIFT}, {"right shift", SDLK_RSHIFT},
    {"left ctrl", SDLK_LCTRL}, {"right ctrl", SDLK_RCTRL},
    {"left alt", SDLK_LALT}, {"right alt", SDLK_RALT}, {"alt gr", SDLK_MODE},
    {"left super", SDLK_LSUPER}, {"right super", SDLK_RSUPER}, {"menu", SDLK_MENU},
    {"caps lock", SDLK_CAPSLOCK}, {"num lock", SDLK_NUMLOCK}, {"scroll lock", SDLK_SCROLLOCK},
    {"pause", SDLK_PAUSE}, {"print screen", SDLK_PRINT},
    {"minus", SDLK_MINUS}, {"equals", SDLK_EQUALS}, {"left bracket", SDLK_LEFTBRACKET},
    {"right bracket", SDLK_RIGHTBRACKET}, {"backslash", SDLK_BACKSLASH},
    {"semicolon", SDLK_SEMICOLON}, {"quote", SDLK_QUOTE}, {"backquote", SDLK_BACKQUOTE},
    {"comma", SDLK_COMMA}, {"period", SDLK_PERIOD}, {"slash", SDLK_SLASH}, {"less", SDLK_LESS},
    {"hash", SDLK_HASH},
    {"keypad period", SDLK_KP_PERIOD}, {"keypad divide", SDLK_KP_DIVIDE},
    {"keypad multiply", SDLK_KP_MULTIPLY}, {"keypad minus", SDLK_KP_MINUS},
    {"keypad plus", SDLK_KP_PLUS}, {"keypad enter", SDLK_KP_ENTER},
    {"keypad equals", SDLK_KP_EQUALS},
};

// Lower case, with each run of spaces (and tabs) made one space and none at
// either end.
std::string normalised(std::string_view name) {
    std::string out;
    for (char ch : name) {
        const bool space = ch == ' ' || ch == '\t';
        if (space) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// A whole number of one to three digits, nothing else.
bool small_number(std::string_view s, int32_t& n) {
    if (s.empty() || s.size() > 3) return false;
    for (char ch : s)
        if (ch < '0' || ch > '9') return false;
    return std::from_chars(s.data(), s.data() + s.size(), n).ec == std::errc{};
}

bool key_named(const std::string& name, int32_t& key) {
    if (name.size() == 1 && ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= '0' && name[0] <= '9'))) {
        key = name[0];  // SDL's codes of letters and digits are their ASCII
        return true;
    }
    int32_t n = 0;
    if (name.size() >= 2 && name[0] == 'f' && small_number(std::string_view(name).substr(1), n) &&
        n >= 1 && n <= 15) {
        key = SDLK_F1 + n - 1;
        return true;
    }
    constexpr std::string_view KEYPAD = "keypad ";
    if (name.size() == KEYPAD.size() + 1 && name.compare(0, KEYPAD.size(), KEYPAD) == 0 &&
        name.back() >= '0' && name.back() <= '9') {
        key = SDLK_KP0 + (name.back() - '0');
        return true;
    }
    for (const KeyName& k : KEY_NAMES)
        if (name == k.name) {
            key = k.key;
            return true;
        }
    return false;
}

// "button N", "hat N up|down|left|right", "axis N-|+" (also "axis N -").
bool gamepad_named(std::string_view rest, DesktopInput& in) {
    const size_t space = rest.find(' ');
    if (space == std::string_view::npos) return false;
    const std::string_view what = rest.substr(0, space);
    std::string_view args = rest.substr(space + 1);
    int32_t n = 0;
    if (what == "button") {
        if (!small_number(args, n)) return false;
        in = DesktopInput{DesktopInputKind::gamepad_button, n, 0};
        return true;
    }
    if (what == "hat") {
        const size_t gap = args.find(' ');
        if (gap == std::string_view::npos || !small_number(args.substr(0, gap), n)) return false;
        const std::string_view dir = args.substr(gap + 1);
        int32_t d = dir == "up" ? DESKTOP_HAT_UP : dir == "down" ? DESKTOP_HAT_DOWN
                  : dir == "left" ? DESKTOP_HAT_LEFT : dir == "right" ? DESKTOP_HAT_RIGHT : 0;
        if (!d) return false;
        in = DesktopInput{DesktopInputKind::gamepad_hat, n, d};
        return true;
    }
    if (what == "axis") {
        if (args.size() < 2) return false;
        const char sign = args.back();
        if (sign != '-' && sign != '+') return false;
        args.remove_suffix(1);
        if (!args.empty() && args.back() == ' ') args.remove_suffix(1);
        if (!small_number(args, n)) return false;
        in = DesktopInput{DesktopInputKind::gamepad_axis, n, sign == '-' ? -1 : 1};
        return true;
    }
    return false;
}

}  // namespace

bool desktop_input_named(std::string_view raw, DesktopInput& in) {
    const std::string name = normalised(raw);
    constexpr std::string_view GAMEPAD = "gamepad ";
    if (name.compare(0, GAMEPAD.size(), GAMEPAD) == 0)
        return gamepad_named(std::string_view(name).substr(GAMEPAD.size()), in);
    int32_t key = 0;
    if (!key_named(name, key)) return false;
    in = DesktopInput{DesktopInputKind::key, key, 0};
    return true;
}
