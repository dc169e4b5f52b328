// The window game's settings file: the file written on the first start reads
// back as the defaults and names only inputs that exist; lines that bind and
// set; and each kind of bad line, with its warning, leaving its setting as it
// was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/desktop.hpp"
#include "shell/settings.hpp"

namespace {

const std::string PATH = "the-settings-file";

// Looks an input up by the name a player would write. It uses EXPECT because an ASSERT can stand
// only in a function that returns void; an unknown name is therefore reported with its text and
// the test goes on.
DesktopInput input(const char* name) {
    DesktopInput in{};
    EXPECT_TRUE(desktop_input_named(name, in)) << name;
    return in;
}

// The direction counts even for plain keys and buttons, so two inputs that differ in nothing else
// are still unequal.
bool same(const DesktopInput& a, const DesktopInput& b) {
    return a.kind == b.kind && a.number == b.number && a.direction == b.direction;
}

// Order matters here: the same inputs listed the other way round are not the same. Comparing the
// sizes first keeps b[i] within b.
bool same(const std::vector<DesktopInput>& a, const std::vector<DesktopInput>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i])) return false;
    return true;
}

// Compares scale, fullscreen, mute and the inputs of the PAD_BITS buttons. A field added to
// Settings has to be added here too, or the tests that compare with the defaults will not notice
// when it changes.
bool same(const Settings& a, const Settings& b) {
    if (a.scale != b.scale || a.fullscreen != b.fullscreen || !same(a.mute, b.mute)) return false;
    for (int bit = 0; bit < PAD_BITS; ++bit)
        if (!same(a.buttons[bit], b.buttons[bit])) return false;
    return true;
}

// The text is handed over directly, so no file is needed on disk; PATH is passed along as the name
// that the expected warnings begin with.
Settings read(const std::string& text, std::vector<std::string>& warnings) {
    return read_settings(text, PATH, warnings);
}

TEST(Settings, TheFileWrittenOnTheFirstStartReadsBackAsTheDefaults) {
    std::vector<std::string> warnings;
    const Settings s = read(default_settings_text(), warnings);
    // The streamed part is evaluated just when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_TRUE(same(s, default_settings()));
    // The keyboard's two players as the README and the help screen show them.
    const Settings d = default_settings();
    // The keyboard inputs come before the gamepad's, and same() holds the defaults to that order.
    EXPECT_TRUE(same(d.buttons[PAD_X], {input("down"), input("left"), input("gamepad button 2")}));
    EXPECT_TRUE(same(d.buttons[PAD_R], {input("right ctrl"), input("gamepad button 5")}));
    EXPECT_TRUE(same(d.buttons[PAD_UP], {input("w"), input("gamepad hat 0 up"), input("gamepad axis 1-")}));
    // The diagonal has no input of its own by default, which is an empty list and not an error.
    EXPECT_TRUE(d.buttons[PAD_UP_LEFT].empty());
    // The sound's keys: - and = (and the keypad's) are the console's volume
    // buttons, M the window's own mute.
    EXPECT_TRUE(same(d.buttons[PAD_VOLUME_DOWN], {input("minus"), input("keypad minus")}));
    EXPECT_TRUE(same(d.buttons[PAD_VOLUME_UP], {input("equals"), input("keypad plus")}));
    EXPECT_TRUE(same(d.mute, {input("m")}));
    // The line breaks on both sides make this a whole line: neither a comment that mentions it nor
    // a longer value such as "m, f9" would match.
    EXPECT_NE(default_settings_text().find("\nmute = m\n"), std::string::npos);
    // 0 stands for auto, which lies outside the 1 to 16 that a line may set.
    EXPECT_EQ(d.scale, 0);
    EXPECT_FALSE(d.fullscreen);
    // Every button has its line.
    // The line is put together in steps: GCC 12's optimiser sees a false
    // overlap in "\n" + std::string(...) and stops a Release build.
    for (int bit = 0; bit < PAD_BITS; ++bit) {
        std::string line = "\n";
        line += pad_button_setting(static_cast<PadBit>(bit));
        line += " = ";
        // The line break before the name and the " = " after it keep a name that begins a longer
        // one from passing on the longer one's line.
        EXPECT_NE(default_settings_text().find(line), std::string::npos);
    }
}

// The file's own list of key names: every one of them is a key.
TEST(Settings, EveryKeyNameTheFileListsIsAKey) {
    const std::string text = default_settings_text();
    const size_t start = text.find("# Keys: ");
    // The list ends at the first bare "#" line after its start. This position is that of the line
    // break before the "#", so the loop below stops right after the full stop.
    const size_t end = text.find("\n#\n", start);
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    std::string list;
    // Joins the wrapped comment lines into one string, starting past the 8 characters of "# Keys:
    // ". A wrap such as "a,\n# b" becomes "a, b", so a separator split across two lines is found
    // like the others.
    for (size_t at = start + 8; at < end; ++at) {
        if (text.compare(at, 3, "\n# ") == 0) {
            list += ' ';
            // With the loop's own step this passes the three characters of the line break, "#" and
            // space.
            at += 2;
        } else {
            list += text[at];
        }
    }
    ASSERT_EQ(list.back(), '.');
    list.pop_back();
    int names = 0;
    // Takes one item for each turn. The last has no comma after it, so the end of the list stands
    // in; at then becomes size + 2 and the loop ends.
    for (size_t at = 0; at <= list.size();) {
        size_t comma = list.find(", ", at);
        if (comma == std::string::npos) comma = list.size();
        const std::string item = list.substr(at, comma - at);
        at = comma + 2;
        const size_t to = item.find(" to ");
        if (to == std::string::npos) {
            DesktopInput in{};
            EXPECT_TRUE(desktop_input_named(item, in)) << "\"" << item << "\"";
            ++names;
            continue;
        }
        // A range: "a to z", "0 to 9", "f1 to f15", "keypad 0 to keypad 9".
        const std::string first = item.substr(0, to), last = item.substr(to + 4);
        std::vector<std::string> range;
        // Single characters are walked by their codes, both ends included, so "0 to 9" is handled
        // here as ten characters and not as numbers.
        if (first.size() == 1 && last.size() == 1) {
            for (char ch = first[0]; ch <= last[0]; ++ch) range.push_back(std::string(1, ch));
        } else {
            // Splits the ends into a shared prefix and a number: "keypad 0 to keypad 9" has its
            // digit at 7, so "keypad " is kept and 0 to 9 are counted. Different prefixes would
            // make the range meaningless, hence the ASSERT.
            const size_t digits = first.find_first_of("0123456789");
            ASSERT_NE(digits, std::string::npos) << item;
            ASSERT_EQ(last.substr(0, digits), first.substr(0, digits)) << item;
            for (int n = std::stoi(first.substr(digits)); n <= std::stoi(last.substr(digits)); ++n)
                range.push_back(first.substr(0, digits) + std::to_string(n));
        }
        // A range written backwards gives no names, and the loop below would then pass without
        // looking anything up.
        EXPECT_GT(range.size(), 1u) << item;
        for (const std::string& name : range) {
            DesktopInput in{};
            EXPECT_TRUE(desktop_input_named(name, in)) << "\"" << name << "\"";
            ++names;
        }
    }
    // Guards against a list that was cut short or split wrongly, which could pass above with a
    // handful of names.
    EXPECT_GT(names, 100);
}

TEST(Settings, LinesBindAnyKeysAndGamepadInputsAndSetTheWindow) {
    std::vector<std::string> warnings;
    // The lines are untidy on purpose: spaces before the name and around commas, or none after
    // one, a comment behind a value, capitals in names and values, several spaces inside "Right
    // Ctrl", a space before the axis sign, and a "\r\n" ending. None of these may cause a warning
    // or change what is bound.
    const Settings s = read(
        "# remapped\n"
        "  pad_x =  k, keypad 5,gamepad button 3 , gamepad hat 1 left, gamepad axis 2+   # comment\n"
        "PAD_B = Right   Ctrl, F12, GAMEPAD AXIS 0 -\r\n"
        "pad_a = none\n"
        "pad_volume_up = equals\n"
        "mute = F9, gamepad button 8\n"
        "\n"
        "scale = 3\n"
        "fullscreen = YES\n",
        warnings);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_TRUE(same(s.buttons[PAD_X], {input("k"), input("keypad 5"), input("gamepad button 3"),
                                        input("gamepad hat 1 left"), input("gamepad axis 2+")}));
    EXPECT_TRUE(same(s.buttons[PAD_B], {input("right ctrl"), input("f12"), input("gamepad axis 0-")}));
    // "none" unbinds the button, unlike a missing value, which is an error and keeps the default.
    EXPECT_TRUE(s.buttons[PAD_A].empty());
    EXPECT_TRUE(same(s.buttons[PAD_VOLUME_UP], {input("equals")}));
    EXPECT_TRUE(same(s.mute, {input("f9"), input("gamepad button 8")}));
    // PAD_Y has no line in the text, so it keeps its default inputs while its neighbours change.
    EXPECT_TRUE(same(s.buttons[PAD_Y], default_settings().buttons[PAD_Y]));
    EXPECT_EQ(s.scale, 3);
    EXPECT_TRUE(s.fullscreen);
    EXPECT_EQ(input("gamepad hat 1 left").kind, DesktopInputKind::gamepad_hat);
    EXPECT_EQ(input("gamepad hat 1 left").direction, DESKTOP_HAT_LEFT);
    EXPECT_EQ(input("gamepad axis 2+").direction, 1);
    // Each input's bits go to the window in the bindings.
    const std::vector<DesktopBinding> bindings = settings_bindings(s);
    // PAD_X was given five inputs, so five bindings must carry it. A binding's bit is compared
    // with the same number that indexes buttons, not with a mask. This counts the bindings and
    // does not check which input each one holds.
    int for_x = 0;
    for (const DesktopBinding& b : bindings) for_x += b.bit == PAD_X;
    EXPECT_EQ(for_x, 5);
}

TEST(Settings, EachBadLineIsReportedWithItsLineAndItsSettingKeepsItsValue) {
    struct Case {
        const char* line;
        const char* warning;      // after "PATH:2: "
    };
    // A line counts as a whole or not at all: "q, spce" must not leave q alone bound, which would
    // differ from the default of q and gamepad button 4. The numbers 0 and 17 lie just outside the
    // range for scale, and "2x" starts with a number that would be fine by itself. The warnings
    // also spell out the default that is kept, so changing the default of pad_l, scale, fullscreen
    // or mute changes the texts here.
    const Case cases[] = {
        {"jump", "\"jump\" is not a \"name = value\" line; it is ignored"},
        {"pad_jump = q", "no setting is called \"pad_jump\"; the line is ignored"},
        {"= q", "no setting is called \"\"; the line is ignored"},
        {"pad_l =", "pad_l: no value (name keys or gamepad inputs, or none); pad_l keeps its default, "
                    "q, gamepad button 4"},
        {"pad_l = spce", "pad_l: no key or gamepad input is called \"spce\"; pad_l keeps its default, "
                         "q, gamepad button 4"},
        {"pad_l = q, spce", "pad_l: no key or gamepad input is called \"spce\"; pad_l keeps its default, "
                            "q, gamepad button 4"},
        {"pad_l = q,, e", "pad_l: an empty name between commas; pad_l keeps its default, q, gamepad button 4"},
        {"pad_l = q,", "pad_l: an empty name between commas; pad_l keeps its default, q, gamepad button 4"},
        {"pad_l = q, none", "pad_l: \"none\" among other inputs; pad_l keeps its default, q, gamepad button 4"},
        {"pad_l = ,", "pad_l: an empty name between commas; pad_l keeps its default, q, gamepad button 4"},
        {"pad_l = gamepad button", "pad_l: no key or gamepad input is called \"gamepad button\"; pad_l keeps "
                                   "its default, q, gamepad button 4"},
        {"pad_l = gamepad hat 0 sideways", "pad_l: no key or gamepad input is called \"gamepad hat 0 "
                                           "sideways\"; pad_l keeps its default, q, gamepad button 4"},
        {"pad_l = gamepad axis 1", "pad_l: no key or gamepad input is called \"gamepad axis 1\"; pad_l "
                                   "keeps its default, q, gamepad button 4"},
        {"pad_l = gamepad button -1", "pad_l: no key or gamepad input is called \"gamepad button -1\"; "
                                      "pad_l keeps its default, q, gamepad button 4"},
        {"pad_l = f16", "pad_l: no key or gamepad input is called \"f16\"; pad_l keeps its default, q, "
                        "gamepad button 4"},
        {"scale = 0", "scale \"0\" is neither auto nor a whole number from 1 to 16; scale keeps its "
                      "default, auto"},
        {"scale = 17", "scale \"17\" is neither auto nor a whole number from 1 to 16; scale keeps its "
                       "default, auto"},
        {"scale = 2x", "scale \"2x\" is neither auto nor a whole number from 1 to 16; scale keeps its "
                       "default, auto"},
        {"scale = -3", "scale \"-3\" is neither auto nor a whole number from 1 to 16; scale keeps its "
                       "default, auto"},
        {"scale =", "scale \"\" is neither auto nor a whole number from 1 to 16; scale keeps its default, "
                    "auto"},
        {"fullscreen = maybe", "fullscreen \"maybe\" is neither yes nor no; fullscreen keeps its default, no"},
        {"fullscreen = 1", "fullscreen \"1\" is neither yes nor no; fullscreen keeps its default, no"},
        {"mute = gamepad hat 0 up", "mute: only keys and gamepad buttons mute; mute keeps its default, m"},
        {"mute = m, gamepad axis 1+", "mute: only keys and gamepad buttons mute; mute keeps its default, m"},
        {"mute = spce", "mute: no key or gamepad input is called \"spce\"; mute keeps its default, m"},
        {"mute =", "mute: no value (name keys or gamepad inputs, or none); mute keeps its default, m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> warnings;
        const Settings s = read(std::string("# the user's own\n") + c.line + "\n", warnings);
        // An ASSERT, since warnings[0] is read next; if it fails, the test ends there and the
        // remaining cases are not tried.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0], PATH + ":2: " + c.warning);
        // Compares the whole settings, so a bad line may not disturb another setting either.
        EXPECT_TRUE(same(s, default_settings()));
    }
}

// A setting given twice keeps its first value; lines around a bad one still count.
TEST(Settings, ASettingGivenTwiceKeepsTheFirstAndGoodLinesAroundBadOnesCount) {
    std::vector<std::string> warnings;
    const Settings s = read("pad_a = j\nscale = 9000\npad_a = k\n\nfullscreen = yes\n", warnings);
    ASSERT_EQ(warnings.size(), 2u);
    // rfind from position 0 can match just at the start, so this asks whether the warning begins
    // with that text; its remaining wording is checked in the cases above.
    EXPECT_EQ(warnings[0].rfind(PATH + ":2: scale \"9000\"", 0), 0u) << warnings[0];
    EXPECT_EQ(warnings[1], PATH + ":3: pad_a is set already on line 1; this line is ignored");
    EXPECT_TRUE(same(s.buttons[PAD_A], {input("j")}));
    EXPECT_EQ(s.scale, 0);
    EXPECT_TRUE(s.fullscreen);
}

}  // namespace
