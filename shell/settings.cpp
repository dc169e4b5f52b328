/*
 * Turns the text of a settings file into a Settings value, and produces the default text in the
 * same syntax. The BUTTONS table feeds the defaults, the reader's name lookup, its warnings and
 * the written file, so a pad button is described in one place. read_settings starts from
 * default_settings and replaces a setting only after its whole value has been accepted;
 * settings_bindings then flattens the lists of the buttons for the window. No file is opened here
 * and nothing is kept between calls: text comes in, values and warnings go out.
 */
#include "shell/settings.hpp"

#include <cctype>
#include <charconv>

#include "shell/game_options.hpp"

namespace {

// Each pad button: its name in the file, its default inputs, and what it does
// in the game (shell/buttons.cpp gives it that meaning).
struct ButtonSetting {
    // Must equal the row's own position in BUTTONS, because the table is also indexed by bit.
    PadBit bit;
    // Kept in lower case: read_settings lowers the name it finds in the file before comparing, so
    // a capital here would never match.
    const char* name;
    // In the file's own syntax, since the same string is parsed by read_inputs, quoted in warnings
    // and written to the file.
    const char* defaults;
    // Written after a single "# ", so it has to stay on one line: text after a line break would be
    // read back as a setting.
    const char* does;
};

// Rows stand in the order of the PadBit values, as pad_button_setting and read_settings index by
// bit without searching. A missing row would be filled with null strings, which the name
// comparison cannot take.
constexpr ButtonSetting BUTTONS[PAD_BITS] = {
    {PAD_UP, "pad_up", "w, gamepad hat 0 up, gamepad axis 1-",
     "player 1 crawls toward the upper right (-x)"},
    {PAD_UP_LEFT, "pad_up_left", "none", "nothing in the game"},
    {PAD_LEFT, "pad_left", "a, gamepad hat 0 left, gamepad axis 0-",
     "player 1 crawls toward the lower left (+x)"},
    {PAD_DOWN_LEFT, "pad_down_left", "none", "player 1 crawls toward the lower left (+x)"},
    {PAD_DOWN, "pad_down", "s, gamepad hat 0 down, gamepad axis 1+",
     "player 1 crawls toward the lower left (+x)"},
    {PAD_DOWN_RIGHT, "pad_down_right", "none", "nothing in the game"},
    {PAD_RIGHT, "pad_right", "d, gamepad hat 0 right, gamepad axis 0+",
     "player 1 crawls toward the upper right (-x)"},
    {PAD_UP_RIGHT, "pad_up_right", "none", "player 1 crawls toward the upper right (-x)"},
    {PAD_START, "pad_start", "escape, gamepad button 6", "quit"},
    {PAD_SELECT, "pad_select", "f1, gamepad button 7",
     "the help screen, which pauses the game (press again to go on)"},
    {PAD_L, "pad_l", "q, gamepad button 4", "player 1 jumps"},
    {PAD_R, "pad_r", "right ctrl, gamepad button 5", "player 2 jumps"},
    {PAD_A, "pad_a", "1, gamepad button 0", "hands player 1 to the computer, or back"},
    {PAD_B, "pad_b", "up, right, gamepad button 1", "player 2 crawls toward the upper right (-x)"},
    {PAD_X, "pad_x", "down, left, gamepad button 2", "player 2 crawls toward the lower left (+x)"},
    {PAD_Y, "pad_y", "2, gamepad button 3", "hands player 2 to the computer, or back"},
    {PAD_VOLUME_DOWN, "pad_volume_down", "minus, keypad minus", "the sound's volume down a step"},
    {PAD_VOLUME_UP, "pad_volume_up", "equals, keypad plus", "the sound's volume up a step"},
    {PAD_STICK_PRESS, "pad_stick_press", "none", "nothing in the game"},
};

// The values given here for scale, fullscreen and mute repeat the defaults in Settings and
// MUTE_DEFAULTS, and the ranges and counts in the prose are typed by hand, so a change to one
// needs the other. Prose lines need their "#", or the reader would take them for settings.
const char HEAD[] =
    "# Inchworm Tennis: the settings of the game in a window. The game wrote this\n"
    "# file with every setting at its default; change what you like. Each line is\n"
    "# \"name = value\"; \"#\" starts a comment. A line the game cannot use is\n"
    "# reported when it starts (file and line), and that setting keeps its default.\n"
    "\n"
    "# The window shows the console's 320 x 240 screen enlarged by a whole factor.\n"
    "# scale: auto (the largest that fits the screen) or 1 to 16; --scale overrides it.\n"
    "scale = auto\n"
    "# fullscreen: yes or no; --fullscreen starts fullscreen whatever it says.\n"
    "# F11 or Alt+Enter switch while the game runs.\n"
    "fullscreen = no\n"
    "\n"
    "# The console's pad has 19 buttons; each is held by any of the inputs listed\n"
    "# after its name, separated by commas, or by none. An input may be listed for\n"
    "# several buttons.\n"
    "#\n"
    "# Keys: a to z, 0 to 9, f1 to f15, up, down, left, right, space, return, tab,\n"
    "# backspace, escape, insert, delete, home, end, page up, page down, left shift,\n"
    "# right shift, left ctrl, right ctrl, left alt, right alt, alt gr, left super,\n"
    "# right super, menu, caps lock, num lock, scroll lock, pause, print screen,\n"
    "# minus, equals, left bracket, right bracket, backslash, semicolon, quote,\n"
    "# backquote, comma, period, slash, less, hash, keypad 0 to keypad 9, keypad\n"
    "# period, keypad divide, keypad multiply, keypad minus, keypad plus, keypad\n"
    "# enter, keypad equals.\n"
    "#\n"
    "# The first gamepad plugged in: gamepad button N, gamepad hat N up (down, left,\n"
    "# right), gamepad axis N- or gamepad axis N+ (pushed more than half way), with\n"
    "# N counted from 0. Gamepad directions given to pad_up, pad_down, pad_left and\n"
    "# pad_right act as the console's stick: two at once hold the diagonal between\n"
    "# them (pad_up_left and so on) instead.\n"
    "#\n"
    "# The help screen (F1) shows the default keys whatever is set here.\n"
    "\n"
    "# The window's own key, which the console has not: mutes and unmutes the\n"
    "# sound (--no-sound starts muted). Keys and gamepad buttons, or none.\n"
    "mute = m\n";

constexpr const char* MUTE_DEFAULTS = "m";
// Slots number the settings for Seen: 0 is scale, 1 is fullscreen, 2 + bit is a pad button, and
// mute comes after the last button.
constexpr int MUTE_SLOT = 2 + PAD_BITS;

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char matters because tolower is undefined for negative values, which
    // bytes above 127 can be where char is signed.
    for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

// Returns a view into the caller's text, not a copy. A carriage return is dropped at the end only,
// which lets files with CRLF line ends read the same.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// A list of inputs, or the reason it is not one.
bool read_inputs(std::string_view value, std::vector<DesktopInput>& inputs, std::string& why) {
    // On failure the list can still hold the names before the bad one ("w, nonsense" leaves w), so
    // callers use it only after a true result.
    inputs.clear();
    if (value.empty()) {
        why = "no value (name keys or gamepad inputs, or none)";
        return false;
    }
    // A lone "none" succeeds with an empty list, which is how a button is left without inputs.
    if (lower(value) == "none") return true;
    for (;;) {
        const size_t comma = value.find(',');
        const std::string_view name = trimmed(value.substr(0, comma));
        // Also catches a comma at the very end: "a," leaves an empty rest for one more pass.
        if (name.empty()) {
            why = "an empty name between commas";
            return false;
        }
        if (lower(name) == "none") {
            why = "\"none\" among other inputs";
            return false;
        }
        DesktopInput in{};
        if (!desktop_input_named(name, in)) {
            why = "no key or gamepad input is called \"" + std::string(name) + "\"";
            return false;
        }
        inputs.push_back(in);
        if (comma == std::string_view::npos) return true;
        // For "up, right" the comma is at 2, so three characters go and " right" is left, which
        // trimmed cleans on the next pass.
        value.remove_prefix(comma + 1);
    }
}

bool read_scale(std::string_view value, int32_t& scale) {
    if (lower(value) == "auto") {
        scale = 0;
        return true;
    }
    int32_t n = 0;
    const char* end = value.data() + value.size();
    const auto [at, ec] = std::from_chars(value.data(), end, n);
    // The whole value has to be the number: "2x" stops before the end, an empty value or one too
    // large for 32 bits sets ec, and "0" is refused, so auto alone gives 0.
    if (ec != std::errc{} || at != end || n < 1 || n > MAX_WINDOW_SCALE) return false;
    scale = n;
    return true;
}

bool read_yes_no(std::string_view value, bool& flag) {
    const std::string v = lower(value);
    if (v != "yes" && v != "no") return false;
    flag = v == "yes";
    return true;
}

// Where each setting was last given, so that a second line for it can say so.
struct Seen {
    // Indexed by slot, one place more than MUTE_SLOT. Zero means not given yet, which works
    // because line numbers start at 1.
    int line[3 + PAD_BITS] = {};
};

}  // namespace

const char* pad_button_setting(PadBit bit) { return BUTTONS[bit].name; }

Settings default_settings() {
    Settings s;
    for (const ButtonSetting& b : BUTTONS) {
        std::string unused;
        // The result is dropped, so a default that read_inputs refuses would bring no message.
        read_inputs(b.defaults, s.buttons[b.bit], unused);
    }
    std::string unused;
    read_inputs(MUTE_DEFAULTS, s.mute, unused);
    return s;
}

Settings read_settings(std::string_view text, const std::string& path,
                       std::vector<std::string>& warnings) {
    Settings s = default_settings();
    Seen seen;
    int line_number = 0;
    while (!text.empty()) {
        // Counted before blank and comment lines are skipped, so that warnings name the line an
        // editor shows.
        ++line_number;
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack a line break; then everything left is consumed, which ends the
        // loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // The comment is cut before anything is parsed, so a value can never contain "#"; that key
        // is written as "hash".
        line = trimmed(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        const std::string where = path + ":" + std::to_string(line_number) + ": ";
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            warnings.push_back(where + "\"" + std::string(line) + "\" is not a \"name = value\" line; it is ignored");
            continue;
        }
        const std::string name = lower(trimmed(line.substr(0, eq)));
        const std::string_view value = trimmed(line.substr(eq + 1));

        int slot = -1;
        if (name == "scale") slot = 0;
        else if (name == "fullscreen") slot = 1;
        else if (name == "mute") slot = MUTE_SLOT;
        for (const ButtonSetting& b : BUTTONS)
            if (name == b.name) slot = 2 + b.bit;
        if (slot < 0) {
            warnings.push_back(where + "no setting is called \"" + name + "\"; the line is ignored");
            continue;
        }
        if (seen.line[slot]) {
            warnings.push_back(where + name + " is set already on line " + std::to_string(seen.line[slot]) +
                               "; this line is ignored");
            continue;
        }
        seen.line[slot] = line_number;

        if (slot == 0) {
            if (!read_scale(value, s.scale))
                warnings.push_back(where + "scale \"" + std::string(value) + "\" is neither auto nor a whole number from 1 to " +
                                   std::to_string(MAX_WINDOW_SCALE) + "; scale keeps its default, auto");
        } else if (slot == 1) {
            if (!read_yes_no(value, s.fullscreen))
                warnings.push_back(where + "fullscreen \"" + std::string(value) +
                                   "\" is neither yes nor no; fullscreen keeps its default, no");
        } else if (slot == MUTE_SLOT) {
            // Read into a local list, so that a refused or partly read value never touches the
            // default in s.
            std::vector<DesktopInput> inputs;
            std::string why;
            bool usable = read_inputs(value, inputs, why);
            for (const DesktopInput& in : inputs)
                if (usable && in.kind != DesktopInputKind::key && in.kind != DesktopInputKind::gamepad_button) {
                    // Testing usable first keeps the earliest reason: a message from read_inputs
                    // is not overwritten by this one.
                    usable = false;
                    why = "only keys and gamepad buttons mute";
                }
            if (usable) s.mute = inputs;
            else warnings.push_back(where + "mute: " + why + "; mute keeps its default, " + MUTE_DEFAULTS);
        } else {
            const ButtonSetting& b = BUTTONS[slot - 2];
            std::vector<DesktopInput> inputs;
            std::string why;
            if (read_inputs(value, inputs, why)) {
                s.buttons[b.bit] = inputs;
            } else {
                warnings.push_back(where + name + ": " + why + "; " + name + " keeps its default, " + b.defaults);
            }
        }
    }
    return s;
}

std::string default_settings_text() {
    std::string out = HEAD;
    for (const ButtonSetting& b : BUTTONS) {
        out += "\n# ";
        out += b.does;
        out += "\n";
        out += b.name;
        out += " = ";
        out += b.defaults;
        out += "\n";
    }
    return out;
}

std::vector<DesktopBinding> settings_bindings(const Settings& s) {
    // Ordered by pad bit, then as listed in the file. An input listed for two buttons gives two
    // bindings, and an empty list gives none. Mute is left out, as a binding names a pad bit and
    // mute has none.
    std::vector<DesktopBinding> out;
    for (int b = 0; b < PAD_BITS; ++b)
        for (const DesktopInput& in : s.buttons[b]) out.push_back(DesktopBinding{in, static_cast<PadBit>(b)});
    return out;
}
