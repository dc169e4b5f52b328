// The desktop program in a real window on a virtual X server: the window's
// size, the quit key and the window's close button.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "support/headless_run.hpp"

// Last: Xlib defines macros that clash with the test framework's names.
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;

// Each run of the game keeps its last match in a folder of its own, never
// in the user's: XDG_DATA_HOME points there.
const std::string& scratch_data_home() {
    static TempDir home;
    return home.path;
}

pid_t spawn(const std::vector<std::string>& argv, const std::string& display,
            const std::string& dir, const std::string& out = "/dev/null",
            const std::string& data_home = scratch_data_home()) {
    pid_t pid = fork();
    if (pid == 0) {
        if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
        setenv("XDG_DATA_HOME", data_home.c_str(), 1);
        if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
        int devnull = open("/dev/null", O_RDWR);
        int output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(devnull, 0);
        dup2(output < 0 ? devnull : output, 1);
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

// The first window whose title is name, or begins with it when prefix.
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

    bool start() {
        if (!std::filesystem::exists("/usr/bin/Xvfb")) return false;
        // Xvfb picks a free display itself and tells us which through a pipe.
        int fds[2];
        if (pipe(fds) != 0) return false;
        server = spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                        "800x600x24", "-nolisten", "tcp"},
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
    void press_key(const char* key, const char* hold = "0.3") {
        ProgramResult r = run_program({"/usr/bin/env", "DISPLAY=" + display, "/usr/bin/xdotool",
                                       "keydown", key, "sleep", hold, "keyup", key});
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
    void SetUp() override {
        if (std::string(DESKTOP_BIN).empty()) GTEST_SKIP() << "this build has no desktop program to run here (cross build, or no SDL)";
        if (!screen.start()) GTEST_SKIP() << "no virtual X server (Xvfb) could be started";
    }
    VirtualScreen screen;
};

TEST_F(DesktopBackend, OpensItsWindowAndQuitsWithTheQuitKey) {
    pid_t game = spawn({DESKTOP_BIN}, screen.display, warm_data_dir());
    Window w = screen.wait_for_window("Inchworm Tennis");
    ASSERT_NE(w, 0u) << "no window appeared";
    XWindowAttributes attrs = screen.wait_for_size(w, 640, 480);
    EXPECT_EQ(attrs.width, 640);
    EXPECT_EQ(attrs.height, 480);
    std::this_thread::sleep_for(300ms);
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

// Started from anywhere with --data: the pictures come from that folder and
// the cache it builds lands there, not in the working directory.
TEST_F(DesktopBackend, DataFolderGivenOnTheCommandLine) {
    TempDir data, elsewhere;
    copy_data_dir(data.path);
    std::filesystem::remove(data.file("ballistics_lut.dat"));
    pid_t game = spawn({DESKTOP_BIN, "--data", data.path}, screen.display, elsewhere.path);
    Window w = screen.wait_for_window("Inchworm Tennis");
    ASSERT_NE(w, 0u) << "no window appeared";
    // The first start builds the table before it polls a key.
    for (int i = 0; i < 3000 && !std::filesystem::exists(data.file("ballistics_lut.dat")); ++i)
        std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(std::filesystem::exists(data.file("ballistics_lut.dat")));
    std::this_thread::sleep_for(300ms);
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
    std::this_thread::sleep_for(300ms);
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
        TempDir home;
        pid_t game = spawn({DESKTOP_BIN, "--data", warm_data_dir()}, screen.display, home.path,
                           "/dev/null", home.path);
        Window w = screen.wait_for_window("Inchworm Tennis");
        ASSERT_NE(w, 0u) << "no window appeared";
        screen.wait_for_size(w, 640, 480);
        std::this_thread::sleep_for(500ms);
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

}  // namespace
