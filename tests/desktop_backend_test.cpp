// The desktop program in a real window on a virtual X server: the window's
// size at each scale, fullscreen and back, the picture in a resized window,
// keys bound by a settings file, quick taps, the quit key and the window's
// close button; the .deb built from this build, installed in a folder of its
// own and checked by Debian's lintian, and its manual page against the
// program's options.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "images/images.hpp"
#include "platform/desktop.hpp"
#include "platform/pad.hpp"
#include "shell/settings.hpp"
#include "support/headless_run.hpp"
#include "tennis_version.hpp"

// Last: Xlib defines macros that clash with the test framework's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;

// Each run of the game keeps its last match, its settings and its cache in
// folders of their own, never in the user's: the XDG variables point there.
const std::string& scratch_data_home() {
    static TempDir home;
    return home.path;
}
const std::string& scratch_config_home() {
    static TempDir home;
    return home.path;
}
const std::string& scratch_cache_home() {
    static TempDir home;
    return home.path;
}

// Starts a program with the display and a working folder, standard output to
// out (and standard error to err, when given). The game finds its pictures
// through INCHWORM_TENNIS_DATA, on the warm copy; env then sets
// ("NAME=VALUE") or removes ("NAME") variables. The game's sound goes to
// SDL's dummy driver unless env names another.
pid_t spawn(const std::vector<std::string>& argv, const std::string& display,
            const std::string& dir, const std::string& out = "/dev/null",
            const std::string& data_home = scratch_data_home(),
            const std::vector<std::string>& env = {}, const std::string& err = "") {
    const std::string& data = display.empty() ? std::string() : warm_data_dir();
    const std::string& config = scratch_config_home();
    const std::string& cache = scratch_cache_home();
    pid_t pid = fork();
    if (pid == 0) {
        if (!display.empty()) {
            setenv("DISPLAY", display.c_str(), 1);
            setenv("INCHWORM_TENNIS_DATA", data.c_str(), 1);
        }
        setenv("XDG_DATA_HOME", data_home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        for (const std::string& e : env) {
            const size_t eq = e.find('=');
            if (eq == std::string::npos) unsetenv(e.c_str());
            else setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
        int devnull = open("/dev/null", O_RDWR);
        int output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(devnull, 0);
        dup2(output < 0 ? devnull : output, 1);
        if (!err.empty()) {
            int error = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(error < 0 ? devnull : error, 2);
        }
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// Exit status, or -1 when the process did not end in time (it is then killed).
int wait_for_exit(pid_t pid, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(20ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// Exit status when the process ends within limit, otherwise -1 (it runs on).
int wait_for_exit_or_not(pid_t pid, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        std::this_thread::sleep_for(20ms);
    }
    return -1;
}

// The first window whose title is name, or begins with it when prefix.
// Waits until the game has played a few frames (its trace tells), so that
// its buttons are polled: a key already down at the first poll does not
// count, and a loaded machine may take seconds to start a game.
bool wait_for_frames(const std::string& trace, size_t frames) {
    for (int i = 0; i < 1500; ++i) {
        const std::string text = read_file(trace);
        if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) > frames) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

Window find_named(Display* d, Window w, const char* name, bool prefix = false) {
    char* title = nullptr;
    if (XFetchName(d, w, &title) && title) {
        bool match = prefix ? strncmp(title, name, strlen(name)) == 0 : strcmp(title, name) == 0;
        XFree(title);
        if (match) return w;
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; ++i) found = find_named(d, children[i], name, prefix);
        if (children) XFree(children);
    }
    return found;
}

struct VirtualScreen {
    std::string display;
    pid_t server = -1;
    Display* x = nullptr;

    int width = 0, height = 0;

    bool start(int w = 800, int h = 600) {
        width = w;
        height = h;
        if (!std::filesystem::exists("/usr/bin/Xvfb")) return false;
        // Xvfb picks a free display itself and tells us which through a pipe.
        int fds[2];
        if (pipe(fds) != 0) return false;
        server = spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                        std::to_string(w) + "x" + std::to_string(h) + "x24", "-nolisten", "tcp"},
                       "", "");
        close(fds[1]);
        char number[16] = {};
        ssize_t n = read(fds[0], number, sizeof number - 1);
        close(fds[0]);
        if (n <= 0) return false;
        char name[24];
        snprintf(name, sizeof name, ":%d", atoi(number));
        display = name;
        x = XOpenDisplay(display.c_str());
        return x != nullptr;
    }
    ~VirtualScreen() {
        if (x) XCloseDisplay(x);
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }
    Window wait_for_window(const char* name, bool prefix = false) {
        for (int i = 0; i < 500; ++i) {
            Window w = find_named(x, DefaultRootWindow(x), name, prefix);
            if (w) return w;
            std::this_thread::sleep_for(20ms);
        }
        return 0;
    }
    // Keys go where the input focus is: to this window from now on.
    void focus(Window w) {
        XSetInputFocus(x, w, RevertToParent, CurrentTime);
        XSync(x, False);
    }
    // A window exists, with its title, a moment before it takes its size.
    XWindowAttributes wait_for_size(Window w, int width, int height) {
        XWindowAttributes attrs{};
        for (int i = 0; i < 250; ++i) {
            if (!XGetWindowAttributes(x, w, &attrs)) break;
            if (attrs.width == width && attrs.height == height) break;
            std::this_thread::sleep_for(20ms);
        }
        return attrs;
    }
    // Keys go to the window under the pointer (there is no window manager to
    // give a window the focus), and the window opens at the top left. A
    // fullscreen left behind takes the focus with it: it is given back to
    // whatever is under the pointer.
    void point_into_windows() {
        XWarpPointer(x, None, DefaultRootWindow(x), 0, 0, 0, 0, 10, 10);
        XSetInputFocus(x, PointerRoot, RevertToPointerRoot, CurrentTime);
        XSync(x, False);
    }
    // Whether the window takes this size (waiting a while for it).
    bool has_size(Window w, int width, int height) {
        const XWindowAttributes attrs = wait_for_size(w, width, height);
        return attrs.width == width && attrs.height == height;
    }
    void press_key(const char* key, const char* hold = "0.3") {
        ProgramResult r = run_program({"/usr/bin/env", "DISPLAY=" + display, "/usr/bin/xdotool",
                                       "keydown", key, "sleep", hold, "keyup", key});
        EXPECT_EQ(r.exit_status, 0) << r.err;
    }
    // A press of exactly this long: xdotool otherwise waits 12 ms after each
    // key event of its own accord, which would stretch a quick tap.
    void tap_key(const char* key, const char* hold) {
        ProgramResult r = run_program({"/usr/bin/env", "DISPLAY=" + display, "/usr/bin/xdotool",
                                       "keydown", "--delay", "0", key, "sleep", hold, "keyup",
                                       "--delay", "0", key});
        EXPECT_EQ(r.exit_status, 0) << r.err;
    }
    // One xdotool key command ("keydown", "keyup") for one key.
    void key(const char* command, const char* key) {
        ProgramResult r = run_program({"/usr/bin/env", "DISPLAY=" + display, "/usr/bin/xdotool", command, key});
        EXPECT_EQ(r.exit_status, 0) << r.err;
    }
    void close_window(Window w) {
        XEvent e = {};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(x, w, False, NoEventMask, &e);
        XFlush(x);
    }
};

class DesktopBackend : public ::testing::Test {
protected:
    virtual std::pair<int, int> screen_size() const { return {800, 600}; }
    void SetUp() override {
        if (std::string(DESKTOP_BIN).empty()) GTEST_SKIP() << "this build has no desktop program to run here (cross build, or no SDL)";
        const auto [w, h] = screen_size();
        if (!screen.start(w, h)) GTEST_SKIP() << "no virtual X server (Xvfb) could be started";
    }
    VirtualScreen screen;
};

// A full-HD screen, where the window's default size is no longer the smallest.
class DesktopOnAWideScreen : public DesktopBackend {
protected:
    std::pair<int, int> screen_size() const override { return {1920, 1080}; }
};

TEST_F(DesktopBackend, OpensItsWindowAndQuitsWithTheQuitKey) {
    TempDir t;
    pid_t game = spawn({DESKTOP_BIN, "--trace", t.file("trace.jsonl")}, screen.display, warm_data_dir());
    Window w = screen.wait_for_window("Inchworm Tennis");
    ASSERT_NE(w, 0u) << "no window appeared";
    XWindowAttributes attrs = screen.wait_for_size(w, 640, 480);
    EXPECT_EQ(attrs.width, 640);
    EXPECT_EQ(attrs.height, 480);
    ASSERT_TRUE(wait_for_frames(t.file("trace.jsonl"), 3));
    screen.press_key("Escape");
    EXPECT_EQ(wait_for_exit(game, 10s), 0);
}

TEST_F(DesktopBackend, ClosingTheWindowEndsTheGame) {
    pid_t game = spawn({DESKTOP_BIN}, screen.display, warm_data_dir());
    Window w = screen.wait_for_window("Inchworm Tennis");
    ASSERT_NE(w, 0u) << "no window appeared";
    screen.wait_for_size(w, 640, 480);
    std::this_thread::sleep_for(300ms);
    screen.close_window(w);
    EXPECT_EQ(wait_for_exit(game, 5s), 0);
}

// The desktop's keys, each with the pad button it stands for: the README's
// table of buttons, which is the settings file's defaults. Keys bound by
// other settings join as rows of their own. Each key by its X server name (as
// xdotool takes it) and by its settings file name.
struct DesktopKey {
    const char* key;
    const char* setting;
    const char* does;
    PadBit bit;
};
const DesktopKey DESKTOP_KEYS[] = {
    {"a", "a", "player 1 crawls lower left (stick left)", PAD_LEFT},
    {"s", "s", "player 1 crawls lower left (stick down)", PAD_DOWN},
    {"w", "w", "player 1 crawls upper right (stick up)", PAD_UP},
    {"d", "d", "player 1 crawls upper right (stick right)", PAD_RIGHT},
    {"q", "q", "player 1 jumps (L)", PAD_L},
    {"Up", "up", "player 2 crawls upper right (B)", PAD_B},
    {"Right", "right", "player 2 crawls upper right (B)", PAD_B},
    {"Down", "down", "player 2 crawls lower left (X)", PAD_X},
    {"Left", "left", "player 2 crawls lower left (X)", PAD_X},
    {"Control_R", "right ctrl", "player 2 jumps (R)", PAD_R},
    {"1", "1", "hand player 1 to the computer or back (A)", PAD_A},
    {"2", "2", "hand player 2 to the computer or back (Y)", PAD_Y},
    {"F1", "f1", "help screen and pause (SELECT)", PAD_SELECT},
    {"Escape", "escape", "quit (START)", PAD_START},
    {"minus", "minus", "volume down", PAD_VOLUME_DOWN},
    {"KP_Subtract", "keypad minus", "volume down", PAD_VOLUME_DOWN},
    {"equal", "equals", "volume up", PAD_VOLUME_UP},
    {"KP_Add", "keypad plus", "volume up", PAD_VOLUME_UP},
};

// The table holds every key the settings file binds by default, each with
// the button it binds it to, and no other.
TEST(DesktopKeys, TheTableIsTheSettingsFilesDefaultKeys) {
    const Settings defaults = default_settings();
    for (int bit = 0; bit < PAD_BITS; ++bit) {
        std::vector<int32_t> bound, listed;
        for (const DesktopInput& in : defaults.buttons[static_cast<size_t>(bit)])
            if (in.kind == DesktopInputKind::key) bound.push_back(in.number);
        for (const DesktopKey& k : DESKTOP_KEYS) {
            DesktopInput in{};
            ASSERT_TRUE(desktop_input_named(k.setting, in)) << k.setting;
            if (k.bit == bit) listed.push_back(in.number);
        }
        std::sort(bound.begin(), bound.end());
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, bound) << pad_button_setting(static_cast<PadBit>(bit));
    }
}

// The words a running game reads, from its trace (its "buttons"), as the
// game writes the lines.
struct TraceFollower {
    std::string path;
    std::streamoff used = 0;     // bytes of whole lines already looked at

    // The word of the first whole line written from now on that `wanted`
    // takes, or -1 when none comes within the limit.
    int64_t wait_for(const std::function<bool(int64_t)>& wanted, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        do {
            std::ifstream in(path, std::ios::binary);
            in.seekg(used);
            for (std::string line; std::getline(in, line) && !in.eof(); used = in.tellg()) {
                const Json f = parse_json(line);
                if (f.fields.count("buttons") && wanted(f["buttons"].i())) {
                    used = in.tellg();
                    return f["buttons"].i();
                }
            }
            std::this_thread::sleep_for(10ms);
        } while (std::chrono::steady_clock::now() < end);
        return -1;
    }
};

// Every key pressed alone in the window, one after another, through the
// desktop backend: the word the game reads while it is down holds that key's
// bit and no other. Each key is held until the game has read a word with a
// button in it, and the next pressed once it has read the empty word. A key
// whose word is not seen is pressed once more: the help screen's holds its
// frame until it is pressed again. The quit key is pressed last.
TEST_F(DesktopBackend, EveryKeySetsItsPadButton) {
    std::vector<DesktopKey> keys;
    for (const DesktopKey& k : DESKTOP_KEYS)
        if (k.bit != PAD_START) keys.push_back(k);
    for (const DesktopKey& k : DESKTOP_KEYS)
        if (k.bit == PAD_START) keys.push_back(k);
    TempDir t;
    pid_t game = spawn({DESKTOP_BIN, "--data", warm_data_dir(), "--trace", t.file("trace.jsonl")},
                       screen.display, t.path);
    Window w = screen.wait_for_window("Inchworm Tennis");
    ASSERT_NE(w, 0u) << "no window appeared";
    screen.wait_for_size(w, 640, 480);
    TraceFollower trace{t.file("trace.jsonl")};
    auto pressed = [](int64_t word) { return word != 0; };
    auto released = [](int64_t word) { return word == 0; };
    if (trace.wait_for(released, 10s) != 0) {
        kill(game, SIGKILL);
        waitpid(game, nullptr, 0);
        FAIL() << "the game traces no frames";
    }
    std::vector<int64_t> words;
    for (const DesktopKey& k : keys) {
        int64_t word = -1;
        for (int press = 0; press < 2 && word < 0; ++press) {
            screen.key("keydown", k.key);
            word = trace.wait_for(pressed, 2s);
            screen.key("keyup", k.key);
        }
        words.push_back(word);
        if (k.bit != PAD_START) trace.wait_for(released, 5s);
    }
    ASSERT_EQ(wait_for_exit(game, 10s), 0) << "the quit key did not end the game";
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(words[i], int64_t{pad_bit(keys[i].bit)})
            << "key " << keys[i].key << ": " << keys[i].does
            << (words[i] < 0 ? "; the game read no word with a button in it" : "");
}

// Started from anywhere with --data: the pictures come from that folder (not
// from INCHWORM_TENNIS_DATA, which names the warm copy) and the cache it
// builds lands there, not in the working directory.
TEST_F(DesktopBackend, DataFolderGivenOnTheCommandLine) {
    TempDir data, elsewhere, t;
    copy_data_dir(data.path);
    std::filesystem::remove(data.file("ballistics_lut.dat"));
    pid_t game = spawn({DESKTOP_BIN, "--data", data.path, "--trace", t.file("trace.jsonl")}, screen.display,
                       elsewhere.path);
    Window w = screen.wait_for_window("Inchworm Tennis");
    ASSERT_NE(w, 0u) << "no window appeared";
    // The first start builds the table before it polls a key.
    for (int i = 0; i < 3000 && !std::filesystem::exists(data.file("ballistics_lut.dat")); ++i)
        std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(std::filesystem::exists(data.file("ballistics_lut.dat")));
    ASSERT_TRUE(wait_for_frames(t.file("trace.jsonl"), 3));
    screen.press_key("Escape");
    EXPECT_EQ(wait_for_exit(game, 10s), 0);
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path));
}

// A match played with keys in the window, recorded, then played back headless
// from the recording alone: the same trace, byte for byte, and the same score.
TEST_F(DesktopBackend, AWindowMatchReplaysBitForBitHeadless) {
    TempDir t;
    pid_t game = spawn({DESKTOP_BIN, "--data", warm_data_dir(), "--record", t.file("match.replay"),
                        "--trace", t.file("live.jsonl")},
                       screen.display, t.path, t.file("live.out"));
    Window w = screen.wait_for_window("Inchworm Tennis");
    ASSERT_NE(w, 0u) << "no window appeared";
    screen.wait_for_size(w, 640, 480);
    ASSERT_TRUE(wait_for_frames(t.file("live.jsonl"), 3));
    screen.press_key("Down", "0.8");        // player 2 crawls toward the lower left
    screen.press_key("Control_R", "0.2");   // and jumps
    screen.press_key("1", "0.1");           // player 1 to a human
    screen.press_key("w", "0.6");           // who crawls toward the upper right
    screen.press_key("Up", "0.5");
    screen.press_key("F1", "0.1");          // the help screen, open ...
    std::this_thread::sleep_for(400ms);
    screen.press_key("F1", "0.1");          // ... and closed again
    std::this_thread::sleep_for(1500ms);
    screen.press_key("Escape");
    ASSERT_EQ(wait_for_exit(game, 10s), 0);

    const ProgramResult back = run_program({HEADLESS_BIN, "--data", warm_data_dir(), "--replay",
                                            t.file("match.replay"), "--trace", t.file("replay.jsonl")});
    EXPECT_EQ(back.exit_status, 0) << back.err;
    EXPECT_EQ(back.err, "");
    const std::string live = read_file(t.file("live.jsonl"));
    EXPECT_GT(live.size(), 1000u);
    EXPECT_TRUE(live == read_file(t.file("replay.jsonl"))) << "the replay's trace differs";
    EXPECT_EQ(back.out, read_file(t.file("live.out")));
    // The keys reached the match: a hand-over, the help screen and the quit.
    const std::vector<Json> trace = read_trace(t.file("live.jsonl"));
    bool handed = false, help = false;
    for (const Json& f : trace) {
        handed |= f["players"][0]["cpu_controlled"].i() == 0;
        help |= ((f["button_state"].i() >> 9) & 1) != 0;
    }
    EXPECT_TRUE(handed);
    EXPECT_TRUE(help);
    EXPECT_EQ(trace.back()["quit_requested"].i(), 1);
}

// Without --record the last match is kept in the user's data folder, whole
// (with its end mark) however the game was ended.
TEST_F(DesktopBackend, TheLastMatchIsKeptHoweverTheGameEnds) {
    enum class End { quit_key, close_window, sigterm, sigint };
    for (End how : {End::quit_key, End::close_window, End::sigterm, End::sigint}) {
        SCOPED_TRACE(static_cast<int>(how));
        TempDir home, t;
        pid_t game = spawn({DESKTOP_BIN, "--data", warm_data_dir(), "--trace", t.file("trace.jsonl")},
                           screen.display, home.path, "/dev/null", home.path);
        Window w = screen.wait_for_window("Inchworm Tennis");
        ASSERT_NE(w, 0u) << "no window appeared";
        screen.wait_for_size(w, 640, 480);
        ASSERT_TRUE(wait_for_frames(t.file("trace.jsonl"), 3));
        if (how == End::quit_key) screen.press_key("Escape");
        if (how == End::close_window) screen.close_window(w);
        if (how == End::sigterm) kill(game, SIGTERM);
        if (how == End::sigint) kill(game, SIGINT);
        EXPECT_EQ(wait_for_exit(game, 10s), 0);
        const std::string kept = home.file("inchworm-tennis/last-match.replay");
        ASSERT_TRUE(std::filesystem::exists(kept));
        const ProgramResult back = run_program({HEADLESS_BIN, "--data", warm_data_dir(), "--replay", kept});
        EXPECT_EQ(back.exit_status, 0) << back.err;
        EXPECT_EQ(back.err, "") << "a whole recording ends without a word";
    }
}

// A network match between two windows on one screen: each window's keys
// drive its own player, the match scores, quitting in one ends both, and both
// confirmed the very same match.
TEST_F(DesktopBackend, TwoWindowsPlayANetworkMatch) {
#ifndef NETWORK_MATCHES
    GTEST_SKIP() << "this build has no network play (no ENet)";
#endif
    TempDir t;
    const std::string port = std::to_string(30000 + getpid() % 20000);
    pid_t host = spawn({DESKTOP_BIN, "--data", warm_data_dir(), "--host", port, "--trace", t.file("host.jsonl"),
                        "--record", t.file("host.replay")},
                       screen.display, t.path, t.file("host.out"));
    ASSERT_NE(screen.wait_for_window("waiting on port", true), 0u) << read_file(t.file("host.out"));
    pid_t guest = spawn({DESKTOP_BIN, "--data", warm_data_dir(), "--join", "127.0.0.1:" + port, "--trace",
                         t.file("guest.jsonl"), "--record", t.file("guest.replay")},
                        screen.display, t.path, t.file("guest.out"));
    // Connected, each window's title says which player it plays.
    Window host_w = 0, guest_w = 0;
    for (int i = 0; i < 500 && !(host_w && guest_w); ++i) {
        host_w = find_named(screen.x, DefaultRootWindow(screen.x), "playing against 127.0.0.1:", true);
        guest_w = 0;
        std::function<void(Window)> walk = [&](Window w) {
            char* title = nullptr;
            if (XFetchName(screen.x, w, &title) && title) {
                if (strstr(title, "as player 1")) host_w = w;
                if (strstr(title, "as player 2")) guest_w = w;
                XFree(title);
            }
            Window root, parent, *children = nullptr;
            unsigned n = 0;
            if (XQueryTree(screen.x, w, &root, &parent, &children, &n)) {
                for (unsigned k = 0; k < n; ++k) walk(children[k]);
                if (children) XFree(children);
            }
        };
        walk(DefaultRootWindow(screen.x));
        if (!(host_w && guest_w)) std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(host_w && guest_w) << read_file(t.file("host.out")) << read_file(t.file("guest.out"));
    ASSERT_TRUE(wait_for_frames(t.file("host.jsonl"), 5) && wait_for_frames(t.file("guest.jsonl"), 5));
    std::this_thread::sleep_for(300ms);
    // Player 1 (the host) crawls away from the opening ball; player 2 moves
    // and jumps; each from its own window.
    screen.focus(host_w);
    screen.press_key("a", "1.2");
    screen.focus(guest_w);
    screen.press_key("Down", "0.6");
    screen.press_key("Control_R", "0.2");
    std::this_thread::sleep_for(3500ms);
    screen.focus(host_w);
    screen.press_key("Escape");
    EXPECT_EQ(wait_for_exit(host, 10s), 0);
    EXPECT_EQ(wait_for_exit(guest, 10s), 0);
    const std::string host_out = read_file(t.file("host.out")), guest_out = read_file(t.file("guest.out"));
    EXPECT_NE(guest_out.find("the other player left"), std::string::npos) << guest_out;
    EXPECT_NE(host_out.find(" - "), std::string::npos) << "the match scored: " << host_out;
    const std::string host_trace = read_file(t.file("host.jsonl"));
    EXPECT_GT(host_trace.size(), 10000u);
    EXPECT_TRUE(host_trace == read_file(t.file("guest.jsonl"))) << "the windows confirmed different matches";
    // Each window's keys moved its own player.
    const std::vector<Json> trace = read_trace(t.file("host.jsonl"));
    bool p1_moved = false, p2_moved = false;
    for (const Json& f : trace) {
        p1_moved |= f["players"][0]["x_min"].i() != -320;
        p2_moved |= f["players"][1]["x_min"].i() != -320;
    }
    EXPECT_TRUE(p1_moved);
    EXPECT_TRUE(p2_moved);
    const ProgramResult back = run_program({HEADLESS_BIN, "--data", warm_data_dir(), "--replay",
                                            t.file("guest.replay"), "--trace", t.file("back.jsonl")});
    EXPECT_EQ(back.exit_status, 0) << back.err;
    EXPECT_TRUE(read_file(t.file("back.jsonl")) == host_trace);
}

// The window opens at a whole multiple of the console's screen: the one asked
// for, or the largest that fits the screen with room left for panels and a
// title bar (1080 rows take 4 times 240, 960, and leave 120).
TEST_F(DesktopOnAWideScreen, TheWindowTakesTheScaleAskedForOrTheLargestThatFits) {
    struct Case {
        std::vector<std::string> args;
        int width, height;
    };
    const Case cases[] = {
        {{"--scale", "1"}, 320, 240}, {{"--scale", "2"}, 640, 480}, {{"--scale", "3"}, 960, 720},
        {{"--scale", "4"}, 1280, 960}, {{}, 1280, 960},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "no --scale" : c.args[1]);
        TempDir t;
        std::vector<std::string> argv = {DESKTOP_BIN, "--trace", t.file("trace.jsonl")};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        pid_t game = spawn(argv, screen.display, "");
        Window w = screen.wait_for_window("Inchworm Tennis");
        ASSERT_NE(w, 0u) << "no window appeared";
        EXPECT_TRUE(screen.has_size(w, c.width, c.height));
        screen.point_into_windows();
        ASSERT_TRUE(wait_for_frames(t.file("trace.jsonl"), 3));
        screen.press_key("Escape", "0.1");
        EXPECT_EQ(wait_for_exit(game, 10s), 0);
        // The next run's window must not be mistaken for this one's.
        for (int i = 0; i < 100 && find_named(screen.x, DefaultRootWindow(screen.x), "Inchworm Tennis"); ++i)
            std::this_thread::sleep_for(20ms);
    }
}

// F11 and Alt+Enter each switch to fullscreen (the window as large as the
// screen) and back to the window's size; --fullscreen starts there.
TEST_F(DesktopBackend, F11AndAltEnterSwitchFullscreenOnAndOff) {
    struct Case {
        const char* key;
        bool start_fullscreen;
    };
    for (const Case& c : {Case{"F11", false}, Case{"alt+Return", false}, Case{"alt+KP_Enter", false},
                          Case{"F11", true}}) {
        SCOPED_TRACE(std::string(c.key) + (c.start_fullscreen ? " from --fullscreen" : ""));
        TempDir t;
        std::vector<std::string> argv = {DESKTOP_BIN, "--scale", "1", "--trace", t.file("trace.jsonl")};
        if (c.start_fullscreen) argv.push_back("--fullscreen");
        pid_t game = spawn(argv, screen.display, "");
        Window w = screen.wait_for_window("Inchworm Tennis");
        ASSERT_NE(w, 0u) << "no window appeared";
        screen.point_into_windows();
        ASSERT_TRUE(wait_for_frames(t.file("trace.jsonl"), 3));
        for (int pass = 0; pass < (c.start_fullscreen ? 3 : 4); ++pass) {
            const bool full = (pass % 2 == 1) != c.start_fullscreen;
            SCOPED_TRACE(pass);
            if (full) EXPECT_TRUE(screen.has_size(w, screen.width, screen.height));
            else EXPECT_TRUE(screen.has_size(w, 320, 240));
            std::this_thread::sleep_for(200ms);
            screen.point_into_windows();
            screen.press_key(c.key, "0.1");
        }
        std::this_thread::sleep_for(300ms);
        screen.point_into_windows();
        screen.press_key("Escape", "0.1");
        EXPECT_EQ(wait_for_exit(game, 10s), 0);
    }
}

// The window's pixels as 8-bit RGB, read from the X server.
struct Screenshot {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
    uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

Screenshot screenshot(Display* d, Window w, int width, int height) {
    Screenshot shot;
    XImage* image = XGetImage(d, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return shot;
    shot.width = width;
    shot.height = height;
    shot.rgb.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) shot.rgb[static_cast<size_t>(y) * width + x] = XGetPixel(image, x, y) & 0xFFFFFF;
    XDestroyImage(image);
    return shot;
}

// How many of the window's pixels differ from the console's picture drawn at
// scale s with its top left corner at (x0, y0), black everywhere else.
int pixels_astray(const Screenshot& shot, const uint32_t* picture, int s, int x0, int y0) {
    int astray = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            uint32_t want = 0;
            if (x >= x0 && y >= y0 && x < x0 + 320 * s && y < y0 + 240 * s) {
                const uint32_t p = picture[((y - y0) / s) * 320 + (x - x0) / s] >> 16;
                want = ((p >> 11) << 3) << 16 | (((p >> 5) & 63) << 2) << 8 | (p & 31) << 3;
            }
            astray += shot.at(x, y) != want;
        }
    return astray;
}

// A window resized to any size shows the picture at the largest whole factor
// that fits, centred on black; one smaller than the picture shows its middle.
// The help screen stands still, so its picture is the one to look for.
TEST_F(DesktopOnAWideScreen, AResizedWindowShowsThePictureAtTheLargestWholeFactorCentred) {
    uint16_t w0 = 0, h0 = 0;
    uint8_t bits = 0;
    uint32_t* help = static_cast<uint32_t*>(load_png((warm_data_dir() + "/map.png").c_str(), &w0, &h0, &bits, LOAD_RGB565));
    ASSERT_NE(help, nullptr);
    TempDir t;
    pid_t game = spawn({DESKTOP_BIN, "--scale", "2", "--trace", t.file("trace.jsonl")}, screen.display, "");
    Window w = screen.wait_for_window("Inchworm Tennis");
    ASSERT_NE(w, 0u) << "no window appeared";
    ASSERT_TRUE(screen.has_size(w, 640, 480));
    screen.point_into_windows();
    ASSERT_TRUE(wait_for_frames(t.file("trace.jsonl"), 3));
    screen.press_key("F1", "0.1");
    struct Case {
        int width, height;
        int scale, x, y;
    };
    const Case cases[] = {
        {640, 480, 2, 0, 0},     // as it opened
        {1001, 777, 3, 20, 28},  // odd both ways: the spare pixel goes right and down
        {1001, 500, 2, 180, 10}, // limited by its height
        {700, 1000, 2, 30, 260}, // limited by its width
        {300, 200, 1, -10, -20}, // smaller than the picture
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        XResizeWindow(screen.x, w, static_cast<unsigned>(c.width), static_cast<unsigned>(c.height));
        XSync(screen.x, False);
        ASSERT_TRUE(screen.has_size(w, c.width, c.height));
        int astray = -1;
        for (int i = 0; i < 100 && astray != 0; ++i) {
            std::this_thread::sleep_for(30ms);
            const Screenshot shot = screenshot(screen.x, w, c.width, c.height);
            ASSERT_EQ(shot.width, c.width);
            astray = pixels_astray(shot, help, c.scale, c.x, c.y);
        }
        EXPECT_EQ(astray, 0);
    }
    free(help);
    screen.press_key("F1", "0.1");
    std::this_thread::sleep_for(200ms);
    screen.press_key("Escape", "0.1");
    EXPECT_EQ(wait_for_exit(game, 10s), 0);
}

bool still_running(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }

// A settings file that moves player 2's crawl toward the lower left from the
// arrows to K, and quitting from Esc to P: the old keys do nothing, the new
// ones move the player and quit.
TEST_F(DesktopBackend, KeysBoundInTheSettingsFileMoveThePlayers) {
    TempDir t;
    write_file(t.file("settings"), "pad_x = k\npad_start = p\n");
    pid_t game = spawn({DESKTOP_BIN, "--settings", t.file("settings"), "--trace", t.file("trace.jsonl")},
                       screen.display, t.path, "/dev/null", scratch_data_home(), {}, t.file("err"));
    Window w = screen.wait_for_window("Inchworm Tennis");
    ASSERT_NE(w, 0u) << "no window appeared";
    ASSERT_TRUE(screen.has_size(w, 640, 480));
    screen.point_into_windows();
    ASSERT_TRUE(wait_for_frames(t.file("trace.jsonl"), 5));
    screen.press_key("Down", "0.4");
    screen.press_key("Escape", "0.2");
    std::this_thread::sleep_for(400ms);
    EXPECT_TRUE(still_running(game)) << "Esc still quits";
    screen.press_key("k", "0.8");
    screen.press_key("p", "0.1");
    ASSERT_EQ(wait_for_exit(game, 10s), 0);
    EXPECT_EQ(read_file(t.file("err")), "") << "the settings file was read without a word";

    const std::vector<Json> trace = read_trace(t.file("trace.jsonl"));
    ASSERT_GT(trace.size(), 10u);
    constexpr int64_t P2_PLUS = 1 << 14, QUIT = 1 << 8;
    int64_t x_at_press = -1, x_after = 0;
    bool crawled = false;
    for (const Json& f : trace) {
        const int64_t word = f["buttons"].i();
        EXPECT_EQ(word & ~(P2_PLUS | QUIT), 0) << "frame " << f["frame"].i() << " read a key that is bound to nothing";
        if ((word & P2_PLUS) && x_at_press < 0) x_at_press = f["players"][1]["x_min"].i();
        if (word & P2_PLUS) x_after = f["players"][1]["x_min"].i();
        crawled |= f["players"][1]["crawl_plus"].i() == 1;
    }
    EXPECT_TRUE(crawled);
    ASSERT_GE(x_at_press, -100000) << "K never held the button";
    EXPECT_GT(x_after, x_at_press) << "player 2 did not crawl toward +x";
    EXPECT_EQ(trace.back()["quit_requested"].i(), 1);
    EXPECT_EQ(trace.back()["buttons"].i(), QUIT);
}

// Bad lines in the settings file: one line each on standard error, naming the
// file and the line; the game starts all the same, with the other lines.
TEST_F(DesktopBackend, BadSettingsLinesAreReportedAndTheGameStarts) {
    TempDir t;
    const std::string file = t.file("settings");
    write_file(file, "scale = huge\npad_start = escape, spce\n# a comment\npad_a\nfullscreen = no\n");
    pid_t game = spawn({DESKTOP_BIN, "--settings", file, "--trace", t.file("trace.jsonl")}, screen.display,
                       t.path, "/dev/null", scratch_data_home(), {}, t.file("err"));
    Window w = screen.wait_for_window("Inchworm Tennis");
    ASSERT_NE(w, 0u) << "no window appeared";
    EXPECT_TRUE(screen.has_size(w, 640, 480));
    screen.point_into_windows();
    ASSERT_TRUE(wait_for_frames(t.file("trace.jsonl"), 3));
    screen.press_key("Escape", "0.1");
    EXPECT_EQ(wait_for_exit(game, 10s), 0);
    EXPECT_EQ(read_file(t.file("err")),
              "tennis: " + file + ":1: scale \"huge\" is neither auto nor a whole number from 1 to 16; scale "
              "keeps its default, auto\n"
              "tennis: " + file + ":2: pad_start: no key or gamepad input is called \"spce\"; pad_start "
              "keeps its default, escape, gamepad button 6\n"
              "tennis: " + file + ":4: \"pad_a\" is not a \"name = value\" line; it is ignored\n");
}

// Without --settings the user's file is read, and written with the defaults
// on the first start; the next start reads it without a word.
TEST_F(DesktopBackend, TheFirstStartWritesTheDefaultSettings) {
    TempDir config;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        TempDir t;
        pid_t game = spawn({DESKTOP_BIN, "--trace", t.file("trace.jsonl")}, screen.display, t.path, "/dev/null",
                           scratch_data_home(), {"XDG_CONFIG_HOME=" + config.path}, t.file("err"));
        Window w = screen.wait_for_window("Inchworm Tennis");
        ASSERT_NE(w, 0u) << "no window appeared";
        screen.wait_for_size(w, 640, 480);
        screen.point_into_windows();
        ASSERT_TRUE(wait_for_frames(t.file("trace.jsonl"), 3));
        screen.press_key("Escape", "0.1");
        EXPECT_EQ(wait_for_exit(game, 10s), 0);
        const std::string file = config.file("inchworm-tennis/settings");
        EXPECT_EQ(read_file(t.file("err")), run == 0 ? "tennis: wrote the default settings to " + file + "\n" : "");
        EXPECT_NE(read_file(file).find("\npad_start = escape, gamepad button 6\n"), std::string::npos);
    }
}

// The sound fails quietly: through SDL_mixer on SDL's dummy driver the game
// says nothing; a driver that cannot open, or an effect's file missing or
// damaged, is one line on standard error, and the game plays on.
TEST_F(DesktopBackend, SoundFailuresAreOneLineAndTheGamePlaysOn) {
    struct Case {
        const char* what;
        const char* driver;
        const char* spoiled;      // a file under the data folder, cut to its first bytes (or removed)
        size_t keep;              // 0: removed
        const char* says;         // the line on standard error (empty: nothing)
    };
    const Case cases[] = {
        {"the dummy driver", "dummy", nullptr, 0, ""},
        {"a driver that cannot open", "nonexistent", nullptr, 0,
         "tennis: no sound (SDL_mixer: No available audio device); the game plays on silently\n"},
        {"a missing effect", "dummy", "sounds/lob.wav", 0,
         "tennis: the sound \"sounds/lob.wav\": No such file or directory; it is not played\n"},
        {"a damaged effect", "dummy", "sounds/serve.wav", 60,
         "tennis: the sound \"sounds/serve.wav\": cut short; it is not played\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t, data;
        std::filesystem::copy(warm_data_dir(), data.path, std::filesystem::copy_options::recursive);
        if (c.spoiled && c.keep == 0) std::filesystem::remove(data.file(c.spoiled));
        if (c.spoiled && c.keep > 0) write_file(data.file(c.spoiled), read_file(data.file(c.spoiled)).substr(0, c.keep));
        write_file(t.file("settings"), "");
        pid_t game = spawn({DESKTOP_BIN, "--settings", t.file("settings"), "--trace", t.file("trace.jsonl")},
                           screen.display, t.path, "/dev/null", scratch_data_home(),
                           {std::string("SDL_AUDIODRIVER=") + c.driver, "INCHWORM_TENNIS_DATA=" + data.path},
                           t.file("err"));
        Window w = screen.wait_for_window("Inchworm Tennis");
        ASSERT_NE(w, 0u) << "no window appeared";
        screen.point_into_windows();
        // Past the first strike, 0.8 s in.
        ASSERT_TRUE(wait_for_frames(t.file("trace.jsonl"), 100));
        screen.press_key("Escape", "0.1");
        EXPECT_EQ(wait_for_exit(game, 10s), 0);
        EXPECT_EQ(read_file(t.file("err")), c.says);
        const std::vector<Json> trace = read_trace(t.file("trace.jsonl"));
        ASSERT_GT(trace.size(), 100u);
        EXPECT_NE(trace[1]["ball"]["y"].i(), trace[100]["ball"]["y"].i()) << "the ball stood still";
    }
}

// The window heard, through SDL_mixer on SDL's disk driver (which writes what
// it plays to a file): started with --no-sound it is silent through the
// first strike and point; started so, with M pressed at once, it is heard.
TEST_F(DesktopBackend, TheWindowIsHeardAndMMutesAndUnmutesIt) {
    for (const bool press_m : {false, true}) {
        SCOPED_TRACE(press_m ? "M pressed" : "muted");
        TempDir t;
        write_file(t.file("settings"), "");
        pid_t game = spawn({DESKTOP_BIN, "--no-sound", "--settings", t.file("settings"), "--trace", t.file("trace.jsonl")},
                           screen.display, t.path, "/dev/null", scratch_data_home(),
                           {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + t.file("played.raw"),
                            "SDL_DISKAUDIODELAY=20"},
                           t.file("err"));
        Window w = screen.wait_for_window("Inchworm Tennis");
        ASSERT_NE(w, 0u) << "no window appeared";
        screen.point_into_windows();
        ASSERT_TRUE(wait_for_frames(t.file("trace.jsonl"), 3));
        if (press_m) screen.press_key("m", "0.1");
        ASSERT_TRUE(wait_for_frames(t.file("trace.jsonl"), 200));
        screen.press_key("Escape", "0.1");
        EXPECT_EQ(wait_for_exit(game, 10s), 0);
        EXPECT_EQ(read_file(t.file("err")), "");
        const std::string played = read_file(t.file("played.raw"));
        ASSERT_GT(played.size(), 22050u * 4) << "the disk driver wrote less than a second";
        int64_t loudest = 0;
        for (size_t i = 0; i + 1 < played.size(); i += 2) {
            const int16_t v = static_cast<int16_t>(static_cast<uint8_t>(played[i]) | (static_cast<uint8_t>(played[i + 1]) << 8));
            loudest = std::max<int64_t>(loudest, v < 0 ? -int64_t{v} : v);
        }
        if (press_m) EXPECT_GT(loudest, 1000) << "nothing was heard once M unmuted the game";
        else EXPECT_EQ(loudest, 0) << "the muted game was heard";
    }
}

// Taps far shorter than a frame: each counts as held in one poll, so each
// hand-over happens, and a tap of the quit key quits.
TEST_F(DesktopBackend, ATapOfFiveMillisecondsRegisters) {
    TempDir t;
    pid_t game = spawn({DESKTOP_BIN, "--trace", t.file("trace.jsonl")}, screen.display, t.path);
    Window w = screen.wait_for_window("Inchworm Tennis");
    ASSERT_NE(w, 0u) << "no window appeared";
    ASSERT_TRUE(screen.has_size(w, 640, 480));
    screen.point_into_windows();
    ASSERT_TRUE(wait_for_frames(t.file("trace.jsonl"), 5));
    constexpr int TAPS = 6;
    for (int i = 0; i < TAPS; ++i) {
        screen.tap_key("1", "0.005");
        std::this_thread::sleep_for(250ms);
    }
    screen.tap_key("Escape", "0.005");
    ASSERT_EQ(wait_for_exit(game, 10s), 0) << "the quick tap of Esc did not quit";
    const std::vector<Json> trace = read_trace(t.file("trace.jsonl"));
    int presses = 0, hand_overs = 0;
    bool held = false;
    int64_t computer = trace.front()["players"][0]["cpu_controlled"].i();
    for (const Json& f : trace) {
        const bool now = (f["buttons"].i() >> 12) & 1;
        presses += now && !held;
        held = now;
        hand_overs += f["players"][0]["cpu_controlled"].i() != computer;
        computer = f["players"][0]["cpu_controlled"].i();
    }
    EXPECT_EQ(presses, TAPS);
    EXPECT_EQ(hand_overs, TAPS);
    EXPECT_EQ(trace.back()["quit_requested"].i(), 1);
}

std::set<std::string> names_under(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        names.insert(std::filesystem::relative(e.path(), dir).string());
    return names;
}

// A data folder the game may not write to: its cache goes to the user's cache
// folder and the pictures' folder stays as it was. For root, whom permission
// bits do not bind, the folder is mounted read-only in a namespace of its own.
TEST_F(DesktopBackend, APicturesFolderThatCannotBeWrittenKeepsTheCacheInTheUsersCacheFolder) {
    TempDir data, cache, t, traced;
    copy_data_dir(data.path);
    std::filesystem::remove(data.file("ballistics_lut.dat"));
    std::vector<std::string> argv = {DESKTOP_BIN};
    if (geteuid() == 0) {
        if (!std::filesystem::exists("/usr/bin/unshare") ||
            run_program({"/usr/bin/unshare", "--mount", "/bin/true"}).exit_status != 0)
            GTEST_SKIP() << "root, without the mount namespaces a read-only folder needs";
        argv = {"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" \"$1\" && shift && exec \"$@\"",
                "sh", data.path, DESKTOP_BIN};
    } else {
        ASSERT_EQ(chmod(data.path.c_str(), 0555), 0);
    }
    const std::set<std::string> before = names_under(data.path);
    argv.insert(argv.end(), {"--trace", traced.file("trace.jsonl")});
    pid_t game = spawn(argv, screen.display, t.path, "/dev/null", scratch_data_home(),
                       {"INCHWORM_TENNIS_DATA=" + data.path, "XDG_CACHE_HOME=" + cache.path});
    Window w = screen.wait_for_window("Inchworm Tennis");
    ASSERT_NE(w, 0u) << "no window appeared";
    const std::string cached = cache.file("inchworm-tennis/ballistics_lut.dat");
    for (int i = 0; i < 3000 && !std::filesystem::exists(cached); ++i) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(std::filesystem::exists(cached));
    screen.point_into_windows();
    ASSERT_TRUE(wait_for_frames(traced.file("trace.jsonl"), 3));
    screen.press_key("Escape", "0.1");
    EXPECT_EQ(wait_for_exit(game, 10s), 0);
    chmod(data.path.c_str(), 0755);
    EXPECT_EQ(names_under(data.path), before);
    EXPECT_TRUE(std::filesystem::is_empty(t.path));
}

// The .deb that cpack builds from this build, in dir: its path, or empty
// with what cpack said in why.
std::string build_deb(const std::string& dir, std::string& why) {
    const ProgramResult built = run_program({CPACK_BIN, "-G", "DEB", "--config", std::string(BUILD_DIR) + "/CPackConfig.cmake",
                                             "-B", dir}, BUILD_DIR);
    why = built.out + built.err;
    if (built.exit_status != 0) return "";
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".deb") return e.path().string();
    return "";
}

// The .deb that cpack builds from this build, unpacked into a folder of its
// own: the program, its pictures, the menu entry, the icons, the manual page
// and the papers where the system looks for them; started from there with
// no path given, it finds its pictures and keeps its cache in the user's
// cache folder, never in the installed one.
TEST_F(DesktopBackend, TheDebianPackageInstallsAGameThatStartsFromWhereverItIs) {
    TempDir packages, root, cache, config, t, traced;
    std::string why;
    const std::string deb = build_deb(packages.path, why);
    ASSERT_FALSE(deb.empty()) << why;
    const ProgramResult unpacked = run_program({"/usr/bin/dpkg-deb", "-x", deb, root.path});
    ASSERT_EQ(unpacked.exit_status, 0) << unpacked.err;

    const std::set<std::string> files = names_under(root.path);
    const std::string share = "usr/share/inchworm-tennis/";
    for (const char* picture : {"splash.png", "map.png", "background.png", "ball.png", "ball_alpha.png",
                                "board/00.png", "board/a.png", "board/9.png"})
        EXPECT_TRUE(files.count(share + picture)) << picture;
    EXPECT_FALSE(files.count(share + "ballistics_lut.dat")) << "the build's cache was packed";
    EXPECT_TRUE(files.count("usr/games/tennis"));
    EXPECT_TRUE(files.count("usr/share/applications/inchworm-tennis.desktop"));
    EXPECT_TRUE(files.count("usr/share/man/man6/tennis.6.gz"));
    const std::string doc = "usr/share/doc/inchworm-tennis/";
    for (const char* paper : {"copyright", "changelog.Debian.gz", "changelog.gz", "README.md"})
        EXPECT_TRUE(files.count(doc + paper)) << paper;
    // A new version of the game comes with its entry in both changelogs.
    const ProgramResult debian_log = run_program({"/bin/gzip", "-dc", root.file(doc + "changelog.Debian.gz")});
    EXPECT_EQ(debian_log.out.rfind(std::string("inchworm-tennis (") + TENNIS_VERSION + ") ", 0), 0u)
        << "the package's changelog has no entry for " << TENNIS_VERSION << ": " << debian_log.out;
    const ProgramResult game_log = run_program({"/bin/gzip", "-dc", root.file(doc + "changelog.gz")});
    EXPECT_NE(game_log.out.find(std::string("\n## ") + TENNIS_VERSION + " "), std::string::npos)
        << "CHANGELOG.md has no section for " << TENNIS_VERSION;
    for (const char* size : {"16x16", "32x32", "48x48", "64x64", "128x128", "256x256"})
        EXPECT_TRUE(files.count(std::string("usr/share/icons/hicolor/") + size + "/apps/inchworm-tennis.png")) << size;
    for (const std::string& f : files)
        EXPECT_TRUE(f == "usr" || f.rfind("usr/", 0) == 0) << f;
    const std::string entry = read_file(root.file("usr/share/applications/inchworm-tennis.desktop"));
    EXPECT_NE(entry.find("\nExec=tennis\n"), std::string::npos);
    EXPECT_NE(entry.find("\nIcon=inchworm-tennis\n"), std::string::npos);
    if (std::filesystem::exists("/usr/bin/desktop-file-validate")) {
        const ProgramResult valid = run_program({"/usr/bin/desktop-file-validate",
                                                 root.file("usr/share/applications/inchworm-tennis.desktop")});
        EXPECT_EQ(valid.exit_status, 0) << valid.out << valid.err;
        EXPECT_EQ(valid.out + valid.err, "");
    }
    // The icons are what the painter paints, at the size their folder says.
    uint16_t iw = 0, ih = 0;
    uint8_t bits = 0;
    void* icon = load_png(root.file("usr/share/icons/hicolor/48x48/apps/inchworm-tennis.png").c_str(), &iw, &ih, &bits, LOAD_RGBX);
    EXPECT_NE(icon, nullptr);
    EXPECT_EQ(iw, 48);
    EXPECT_EQ(ih, 48);
    free(icon);

    const std::set<std::string> installed = names_under(root.path);
    pid_t game = spawn({root.file("usr/games/tennis"), "--trace", traced.file("trace.jsonl")}, screen.display, t.path,
                       "/dev/null", scratch_data_home(),
                       {"INCHWORM_TENNIS_DATA", "XDG_CACHE_HOME=" + cache.path, "XDG_CONFIG_HOME=" + config.path});
    Window w = screen.wait_for_window("Inchworm Tennis");
    ASSERT_NE(w, 0u) << "no window appeared";
    const std::string cached = cache.file("inchworm-tennis/ballistics_lut.dat");
    for (int i = 0; i < 3000 && !std::filesystem::exists(cached); ++i) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(std::filesystem::exists(cached));
    screen.wait_for_size(w, 640, 480);
    screen.point_into_windows();
    ASSERT_TRUE(wait_for_frames(traced.file("trace.jsonl"), 3));
    screen.press_key("Escape", "0.1");
    EXPECT_EQ(wait_for_exit(game, 10s), 0);
    EXPECT_EQ(names_under(root.path), installed) << "the installed tree was written to";
    EXPECT_TRUE(std::filesystem::is_empty(t.path));
}

// The package as Debian's own checker sees it: not one error or warning.
// Among what lintian checks are the maintainer's address, the copyright file,
// the changelogs and the manual page packed with gzip -9n, the page's roff,
// and a game's program in /usr/games. Its notes for information (the
// hardening flags the game is not built with, which would change its code)
// are no fault.
TEST(Package, LintianFindsNoErrorsOrWarnings) {
    if (std::string(DESKTOP_BIN).empty()) GTEST_SKIP() << "this build has no desktop program to package here";
    if (!std::filesystem::exists("/usr/bin/lintian"))
        GTEST_SKIP() << "lintian is not installed (scripts/install-deps test installs it)";
    TempDir packages;
    std::string why;
    const std::string deb = build_deb(packages.path, why);
    ASSERT_FALSE(deb.empty()) << why;
    const ProgramResult checked = run_program({"/usr/bin/lintian", "--fail-on", "error,warning", deb});
    std::string faults;
    for (size_t at = 0, end; at < checked.out.size(); at = end + 1) {
        end = checked.out.find('\n', at);
        if (end == std::string::npos) end = checked.out.size();
        const std::string line = checked.out.substr(at, end - at);
        if (line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) faults += line + "\n";
    }
    EXPECT_EQ(faults, "");
    EXPECT_EQ(checked.exit_status, 0) << checked.out << checked.err;
}

// The manual page (docs/tennis.6) and the program's --help name the same
// options, so that a new option, or one taken away, shows in the page.
TEST(Package, TheManualPageNamesEveryOptionOfTheHelpAndNoOther) {
    if (std::string(DESKTOP_BIN).empty()) GTEST_SKIP() << "this build has no desktop program to run here";
    const ProgramResult help = run_program({DESKTOP_BIN, "--help"});
    ASSERT_EQ(help.exit_status, 0) << help.err;
    // Options as each names them: "--name" in the help, "\-\-name" (minus
    // signs, not hyphens) in the page's roff.
    auto options = [](const std::string& text) {
        std::set<std::string> names;
        for (size_t at = 0; (at = text.find("--", at)) != std::string::npos;) {
            size_t end = at + 2;
            while (end < text.size() && (islower(static_cast<unsigned char>(text[end])) || text[end] == '-')) ++end;
            names.insert(text.substr(at, end - at));
            at = end;
        }
        return names;
    };
    std::string page = read_file(std::string(TEST_SOURCE_DIR) + "/../docs/tennis.6");
    for (size_t at = 0; (at = page.find("\\-", at)) != std::string::npos; ++at) page.erase(at, 1);
    const std::set<std::string> in_help = options(help.out);
    const std::set<std::string> in_page = options(page);
    EXPECT_GT(in_help.size(), 10u) << help.out;
    EXPECT_EQ(in_page, in_help);
}

// The window for a careless user: each run ends with its status and its one
// line on standard error, within its time, and leaves the files that were
// there as they were. A FIFO in a picture's place never holds start-up (nor
// the window, which then could not be closed); an output that names a file
// of the game's is refused; a trace or standard output that cannot be
// written ends the game, once quit, with status 6.
TEST_F(DesktopBackend, ACarelessUsersWindowEndsWithOneLine) {
    struct Case {
        const char* what;
        std::function<void(const std::string& dir)> prepare;   // dir holds data/ and the run's files
        std::vector<std::string> args;                          // DIR for the folder
        bool quit;                                              // the window opens: press Escape
        int status;
        std::string err;                                        // DIR for the folder
    } cases[] = {
        {"a FIFO as map.png",
         [](const std::string& dir) {
             std::filesystem::remove(dir + "/data/map.png");
             ASSERT_EQ(mkfifo((dir + "/data/map.png").c_str(), 0644), 0);
         },
         {}, false, 1, "Cannot start without the picture \"map.png\" in DIR/data: not a regular file (a FIFO).\n"},
        {"--trace on a picture", [](const std::string&) {}, {"--trace", "DIR/data/ball.png"}, false, 2,
         "tennis: --trace DIR/data/ball.png is the game's own \"ball.png\" in its data folder DIR/data; it would be "
         "overwritten\n"},
        {"--record on the trace", [](const std::string&) {}, {"--trace", "DIR/t.jsonl", "--record", "DIR/t.jsonl"}, false,
         2, "tennis: --trace DIR/t.jsonl is the same file as --record DIR/t.jsonl\n"},
        {"--record on a digit of the scoreboard", [](const std::string&) {}, {"--record", "DIR/data/board/7.png"}, false, 2,
         "tennis: --record DIR/data/board/7.png is the game's own \"board/7.png\" in its data folder DIR/data; it would "
         "be overwritten\n"},
        {"--trace on a device that takes nothing", [](const std::string&) {}, {"--trace", "/dev/full"}, true, 6,
         "tennis: /dev/full: No space left on device; the trace is incomplete\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t;
        copy_data_dir(t.file("data"));
        for (const char* name : {"ballistics_lut.dat", "ballistics_lut.dat.sum"})
            std::filesystem::copy_file(warm_data_dir() + "/" + name, t.file("data/") + name,
                                       std::filesystem::copy_options::overwrite_existing);
        c.prepare(t.path);
        auto with_dir = [&](std::string text) {
            for (size_t at; (at = text.find("DIR")) != std::string::npos;) text.replace(at, 3, t.path);
            return text;
        };
        std::vector<std::string> argv = {DESKTOP_BIN, "--data", t.file("data")};
        for (const std::string& a : c.args) argv.push_back(with_dir(a));
        // The match is recorded beside the run, unless the case names its own recording.
        if (std::find(c.args.begin(), c.args.end(), "--record") == c.args.end())
            argv.insert(argv.end(), {"--record", t.file("m.replay")});
        std::map<std::string, std::string> before;
        for (const auto& e : std::filesystem::recursive_directory_iterator(t.path))
            if (e.is_regular_file()) before[e.path().string()] = read_file(e.path().string());
        // A user who has played before: the settings file is there, so that
        // the only line is the one about what is wrong.
        TempDir home;
        std::filesystem::create_directories(home.file("config/inchworm-tennis"));
        write_file(home.file("config/inchworm-tennis/settings"), default_settings_text());
        const pid_t game = spawn(argv, screen.display, t.path, home.file("out"), home.path,
                                 {"XDG_CONFIG_HOME=" + home.file("config")}, home.file("err"));
        int status = -1;
        if (c.quit) {
            Window w = screen.wait_for_window("Inchworm Tennis");
            ASSERT_NE(w, 0u) << "no window appeared";
            screen.point_into_windows();
            // Pressed until the game, once it polls its keys, quits.
            for (int i = 0; i < 20 && status < 0; ++i) {
                screen.press_key("Escape", "0.1");
                status = wait_for_exit_or_not(game, 500ms);
            }
        }
        if (status < 0) status = wait_for_exit(game, 10s);
        EXPECT_EQ(status, c.status);
        std::map<std::string, std::string> after;
        for (const auto& e : std::filesystem::recursive_directory_iterator(t.path))
            if (e.is_regular_file() && e.path().string() != t.file("m.replay"))
                after[e.path().string()] = read_file(e.path().string());
        EXPECT_TRUE(after == before) << "the run changed the files around it";
        EXPECT_EQ(read_file(home.file("err")), with_dir(c.err));
    }
}

// Without a display SDL would fall back on drawing with text on the
// terminal: unless the user chose a video driver, the game says it cannot
// open a window, in one line, and prints nothing else. A driver the user
// chose is taken as it is.
TEST(DesktopWithoutDisplay, SaysSoInOneLineUnlessTheUserChoseADriver) {
    if (std::string(DESKTOP_BIN).empty()) GTEST_SKIP() << "this build has no desktop program to run here (cross build, or no SDL)";
    TempDir data, home;
    copy_data_dir(data.path);
    for (const char* name : {"ballistics_lut.dat", "ballistics_lut.dat.sum"})
        std::filesystem::copy_file(warm_data_dir() + "/" + name, data.file(name),
                                   std::filesystem::copy_options::overwrite_existing);
    std::map<std::string, std::string> before;
    for (const auto& e : std::filesystem::recursive_directory_iterator(data.path))
        if (e.is_regular_file()) before[e.path().string()] = read_file(e.path().string());
    // The user's folders, each in the scratch home, with the settings file of
    // one who has played before.
    std::filesystem::create_directories(home.file("inchworm-tennis"));
    write_file(home.file("inchworm-tennis/settings"), default_settings_text());
    const std::string env_home = "XDG_DATA_HOME=" + home.path, env_config = "XDG_CONFIG_HOME=" + home.path,
                      env_cache = "XDG_CACHE_HOME=" + home.path;
    struct Case {
        const char* what;
        std::vector<std::string> env;     // for env(1): -u NAME or NAME=VALUE
        int status;
        std::string err;                  // a prefix of it, up to the end of its one line
    } cases[] = {
        {"no DISPLAY", {"-u", "DISPLAY", "-u", "SDL_VIDEODRIVER"}, 1,
         "cannot open a window: no display (DISPLAY is not set)\n"},
        {"a DISPLAY with no server", {"-u", "SDL_VIDEODRIVER", "DISPLAY=:9737"}, 1,
         "cannot open a window: no display at DISPLAY=:9737 ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> argv = {"/usr/bin/env"};
        argv.insert(argv.end(), c.env.begin(), c.env.end());
        argv.insert(argv.end(), {env_home, env_config, env_cache, "/usr/bin/timeout", "30", DESKTOP_BIN, "--data", data.path});
        const ProgramResult r = run_program(argv);
        EXPECT_EQ(r.exit_status, c.status) << r.err;
        EXPECT_EQ(r.out, "") << "the game drew on the terminal";
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // The user's own choice: SDL's dummy driver, which needs no display, runs
    // the game until a signal ends it.
    const ProgramResult r = run_program({"/usr/bin/env", "-u", "DISPLAY", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", env_home, env_config,
                                         env_cache, "/usr/bin/timeout", "--preserve-status", "-s", "TERM", "3", DESKTOP_BIN,
                                         "--data", data.path});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Ballistics look-up table loading...Done\n", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
    std::map<std::string, std::string> after;
    for (const auto& e : std::filesystem::recursive_directory_iterator(data.path))
        if (e.is_regular_file()) after[e.path().string()] = read_file(e.path().string());
    EXPECT_TRUE(after == before) << "a run changed the data folder";
}

}  // namespace
