// The console program for real: its button device, framebuffer, sound
// device and launcher are stood in for by files inside a private mount
// namespace, so the test sees exactly which paths it opens, what it writes
// and how it hands over. TENNIS_CONSOLE_PROGRAM names another console
// program to run the same way (scripts/console: the console's own build,
// under qemu-arm); otherwise it is this build's.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <thread>

#include "images/images.hpp"
#include "support/headless_run.hpp"

namespace {

using namespace std::chrono_literals;

constexpr size_t SCREEN_BYTES = 320 * 240 * 2;

std::string console_program() {
    const char* other = getenv("TENNIS_CONSOLE_PROGRAM");
    return other && *other ? other : CONSOLE_BIN;
}

std::string words(std::initializer_list<uint32_t> ws) {
    std::string bytes;
    for (uint32_t w : ws)
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((w >> (8 * i)) & 0xFF);
    return bytes;
}

bool namespaces_permitted() {
    if (geteuid() != 0) return false;
    ProgramResult r = run_program({"/usr/bin/unshare", "--mount", "/bin/true"});
    return r.exit_status == 0;
}

#define SKIP_WITHOUT_CONSOLE()                                                                                   \
    if (console_program().empty()) GTEST_SKIP() << "this build has no console program to run here (cross build)"; \
    if (!namespaces_permitted())                                                                                 \
        GTEST_SKIP() << "needs root and unshare --mount to stand in for the console's devices"

// A shell script that stands in for the console in a private mount
// namespace: /usr and /dev overlaid, the pad ($T/gpio), framebuffer
// ($T/fb0) and launcher ($T/gp2xmenu) put in place, the sound device made by
// dsp_setup, then `run` in the data folder.
std::string console_stand_in(const TempDir& t, const std::string& gpio_setup, const std::string& dsp_setup,
                             const std::string& data, const std::string& run) {
    return "set -e\n"
           "T='" + t.path + "'\n"
           "mkdir -p $T/usr-up $T/usr-work $T/dev-up $T/dev-work\n"
           "mount -t overlay overlay -o lowerdir=/usr,upperdir=$T/usr-up,workdir=$T/usr-work /usr\n"
           "mount -t overlay overlay -o lowerdir=/dev,upperdir=$T/dev-up,workdir=$T/dev-work /dev\n" +
           gpio_setup + "\n" + dsp_setup + "\n"
           "touch /dev/fb0\n"
           "mount --bind $T/fb0 /dev/fb0\n"
           "mkdir -p /usr/gp2x\n"
           "cp $T/gp2xmenu /usr/gp2x/gp2xmenu\n"
           "chmod +x /usr/gp2x/gp2xmenu\n"
           "cd '" + data + "'\n"
           "set +e\n" + run + "\n";
}

// The framebuffer as the game's RGB565 picture would fill it.
std::string screen_of_picture(const std::string& png) {
    uint16_t w = 0, h = 0;
    uint8_t bits = 0;
    uint32_t* pixels = static_cast<uint32_t*>(load_png(png.c_str(), &w, &h, &bits, LOAD_RGB565));
    if (!pixels || w != 320 || h != 240) {
        free(pixels);
        return "";
    }
    std::string screen(SCREEN_BYTES, '\0');
    for (size_t i = 0; i < 320u * 240u; ++i) {
        const uint16_t c = static_cast<uint16_t>(pixels[i] >> 16);
        screen[2 * i] = static_cast<char>(c & 0xFF);
        screen[2 * i + 1] = static_cast<char>(c >> 8);
    }
    free(pixels);
    return screen;
}

// Whether any 16-bit sample of the file is not silence.
bool sounds(const std::string& samples) {
    for (size_t i = 0; i + 1 < samples.size(); i += 2)
        if (samples[i] != 0 || samples[i + 1] != 0) return true;
    return false;
}

// A first start on the console: the splash while the table is built and
// the pad is still silent (a FIFO stands in for it, so the game waits at its
// first read), then the match played for the words written, the court in
// the framebuffer as the runner draws the recorded match's last frame, its
// sound written to the sound device, the cache on disk, and the quit button
// handing the console back to its launcher.
TEST(ConsoleBackend, AFirstStartShowsTheSplashPlaysAndHandsBackToTheLauncher) {
    SKIP_WITHOUT_CONSOLE();
    TempDir t, data;
    copy_data_dir(data.path);
    std::filesystem::remove(data.file("ballistics_lut.dat"));
    std::filesystem::remove(data.file("ballistics_lut.dat.sum"));
    ASSERT_EQ(mkfifo(t.file("gpio").c_str(), 0600), 0);
    write_file(t.file("fb0"), std::string(SCREEN_BYTES, '\0'));
    write_file(t.file("dsp"), "");
    write_file(t.file("gp2xmenu"),
               "#!/bin/sh\npwd > \"" + t.file("launcher.log") + "\"\necho \"$0\" \"$#\" \"$@\" >> \"" +
                   t.file("launcher.log") + "\"\n");
    const std::string script = console_stand_in(
        t, "touch /dev/GPIO; mount --bind $T/gpio /dev/GPIO", "touch /dev/dsp; mount --bind $T/dsp /dev/dsp",
        data.path,
        "exec timeout -s KILL 120 '" + console_program() + "' --record '" + t.file("console.replay") + "'");
    write_file(t.file("run.sh"), script);
    auto game = std::async(std::launch::async,
                           [&] { return run_program({"/usr/bin/unshare", "--mount", "/bin/sh", t.file("run.sh")}); });
    // The test's end of the pad, opened for reading and writing so that
    // neither side waits for the other to open it.
    const int pad = open(t.file("gpio").c_str(), O_RDWR);
    ASSERT_GE(pad, 0);

    const std::string splash = screen_of_picture(data.file("splash.png"));
    ASSERT_FALSE(splash.empty());
    bool splash_shown = false;
    for (auto until = std::chrono::steady_clock::now() + 60s;
         !splash_shown && std::chrono::steady_clock::now() < until &&
         game.wait_for(0s) == std::future_status::timeout;
         std::this_thread::sleep_for(20ms))
        splash_shown = read_file(t.file("fb0")) == splash;
    EXPECT_TRUE(splash_shown) << "the framebuffer never held the splash";

    // A second and a half of play, then the quit button.
    std::string pad_words;
    for (int i = 0; i < 100; ++i) pad_words += words({0});
    pad_words += words({0x100});
    EXPECT_EQ(write(pad, pad_words.data(), pad_words.size()), static_cast<ssize_t>(pad_words.size()));
    const ProgramResult r = game.get();
    close(pad);
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out, "Ballistics look-up table generation...Done\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(t.file("launcher.log")), "/usr/gp2x\n/usr/gp2x/gp2xmenu 0\n");

    // The cache it built is the table every build builds.
    EXPECT_EQ(read_file(data.file("ballistics_lut.dat")), read_file(warm_data_dir() + "/ballistics_lut.dat"));
    EXPECT_EQ(read_file(data.file("ballistics_lut.dat.sum")),
              read_file(warm_data_dir() + "/ballistics_lut.dat.sum"));

    const std::string dsp = read_file(t.file("dsp"));
    EXPECT_GT(dsp.size(), 22050u * 4 / 2) << "less than half a second of sound reached the device";
    EXPECT_EQ(dsp.size() % 4, 0u) << "the stream stopped in the middle of a stereo sample";
    EXPECT_TRUE(sounds(dsp)) << "the serve was not heard";

    // The match was recorded, whole, and plays back to the quit it ended
    // with; its last frame is what the framebuffer holds.
    TempDir frames;
    HeadlessRun back = run_headless({"--replay", t.file("console.replay"), "--dump-frames", frames.path,
                                     "--every", "101"});
    EXPECT_EQ(back.result.exit_status, 0) << back.result.err;
    EXPECT_EQ(back.result.err, "");
    ASSERT_EQ(back.trace.size(), 101u + 1u);
    EXPECT_EQ(back.trace.back()["quit_requested"].i(), 1);
    const std::string court = screen_of_picture(frames.file("frame_000101.png"));
    ASSERT_FALSE(court.empty());
    EXPECT_NE(court, splash);
    EXPECT_TRUE(read_file(t.file("fb0")) == court) << "the framebuffer does not hold the match's last frame";
}

// The devices as a careless setup or a broken machine leaves them, stood in
// for in the same way. A framebuffer smaller than one screen maps all the
// same and the first frame's write would kill the game: start-up stops with
// one line and touches nothing. A pad that cannot be read (a folder in its
// place, a device that gives nothing) leaves the game without buttons: that
// is said once, and the game runs on until it is told to stop. A console
// without its sound device plays silently after one line.
TEST(ConsoleBackend, DevicesThatCannotServeAreSaidOnOneLine) {
    SKIP_WITHOUT_CONSOLE();
    const std::string screen = std::string(SCREEN_BYTES, '\0');
    const std::string pad = "touch /dev/GPIO; mount --bind $T/gpio /dev/GPIO";
    const std::string dsp = "touch /dev/dsp; mount --bind $T/dsp /dev/dsp";
    // A pad that never runs out: nothing held, ever.
    const std::string idle_pad = "rm -f /dev/GPIO; ln -s /dev/zero /dev/GPIO";
    struct Case {
        const char* what;
        std::string gpio_setup;       // makes /dev/GPIO in the namespace (from $T/gpio)
        std::string dsp_setup;        // makes /dev/dsp (from $T/dsp)
        std::string fb0;              // the framebuffer's bytes
        int status;
        std::string line;             // the one line on standard error
        bool runs;                    // the game starts (then SIGTERM ends it)
    } cases[] = {
        {"an empty framebuffer", pad, dsp, "", 1,
         "the framebuffer /dev/fb0 holds 0 bytes, less than one screen (320 x 240 pixels, 153600 bytes)", false},
        {"a framebuffer of 100 bytes", pad, dsp, std::string(100, 'x'), 1,
         "the framebuffer /dev/fb0 holds 100 bytes, less than one screen (320 x 240 pixels, 153600 bytes)", false},
        {"a framebuffer one byte short", pad, dsp, std::string(SCREEN_BYTES - 1, 'x'), 1,
         "the framebuffer /dev/fb0 holds 153599 bytes, less than one screen (320 x 240 pixels, 153600 bytes)", false},
        {"no button device", "rm -f /dev/GPIO", dsp, screen, 1,
         "cannot open the button device /dev/GPIO: No such file or directory", false},
        {"a folder as the button device", "rm -f /dev/GPIO; mkdir /dev/GPIO", dsp, screen, 0,
         "/dev/GPIO: the buttons cannot be read (Is a directory); they count as unchanged", true},
        {"a button device that gives nothing", "rm -f /dev/GPIO; ln -s /dev/null /dev/GPIO", dsp, screen, 0,
         "/dev/GPIO: the buttons cannot be read (no whole word); they count as unchanged", true},
        {"no sound device", idle_pad, "rm -f /dev/dsp", screen, 0,
         "tennis-console: no sound (/dev/dsp: No such file or directory); the game plays on silently", true},
        {"a folder as the sound device", idle_pad, "rm -f /dev/dsp; mkdir /dev/dsp", screen, 0,
         "tennis-console: no sound (/dev/dsp: Is a directory); the game plays on silently", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t, data;
        copy_data_dir(data.path);
        write_file(t.file("gpio"), words({0, 0, 0}));
        write_file(t.file("fb0"), c.fb0);
        write_file(t.file("dsp"), "");
        write_file(t.file("gp2xmenu"), "#!/bin/sh\necho launched >> \"" + t.file("launcher.log") + "\"\n");
        const std::string before_fb = read_file(t.file("fb0"));
        const std::string before_cache = read_file(data.file("ballistics_lut.dat"));
        // A game that runs is stopped after a while, as a signal stops it.
        const std::string script = console_stand_in(
            t, c.gpio_setup, c.dsp_setup, data.path,
            "timeout --preserve-status -s TERM " + std::string(c.runs ? "3" : "30") + " '" + console_program() +
                "' --record '" + t.file("console.replay") + "'");
        write_file(t.file("run.sh"), script);
        ProgramResult r = run_program({"/usr/bin/unshare", "--mount", "/bin/sh", t.file("run.sh")});
        EXPECT_EQ(r.exit_status, c.status) << r.err;
        EXPECT_EQ(r.err, c.line + "\n");
        EXPECT_EQ(read_file(t.file("fb0")).size(), c.fb0.size()) << "the framebuffer file changed size";
        if (!c.runs) {
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(read_file(t.file("fb0")), before_fb) << "the framebuffer was written";
            EXPECT_FALSE(std::filesystem::exists(t.file("console.replay"))) << "a recording was made";
            EXPECT_FALSE(std::filesystem::exists(t.file("launcher.log"))) << "the launcher ran";
        } else {
            EXPECT_EQ(r.out.rfind("Ballistics look-up table loading...Done\n", 0), 0u) << r.out;
            EXPECT_EQ(read_file(t.file("launcher.log")), "launched\n");
            // Without buttons the match went on as the computer played it.
            HeadlessRun back = run_headless({"--replay", t.file("console.replay")});
            EXPECT_EQ(back.result.exit_status, 0) << back.result.err;
            EXPECT_GT(back.trace.size(), 10u);
        }
        EXPECT_EQ(read_file(data.file("ballistics_lut.dat")), before_cache);
    }
}

}  // namespace
