// The console program for real: its button device, framebuffer and launcher
// are stood in for by files inside a private mount namespace, so the test
// sees exactly which paths it opens, what it writes and how it hands over.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "support/headless_run.hpp"

namespace {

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

TEST(ConsoleBackend, RunsOnTheDevicesAndHandsBackToTheLauncher) {
    if (std::string(CONSOLE_BIN).empty()) GTEST_SKIP() << "this build has no console program to run here (cross build, or no SDL)";
    if (!namespaces_permitted())
        GTEST_SKIP() << "needs root and unshare --mount to stand in for the console's devices";
    TempDir t;
    // Three idle words, then the quit button; reads past the end fail and keep it.
    write_file(t.file("gpio"), words({0, 0, 0, 0x100}));
    write_file(t.file("fb0"), std::string(153600, '\0'));
    write_file(t.file("gp2xmenu"),
               "#!/bin/sh\npwd > \"" + t.file("launcher.log") + "\"\necho \"$0\" \"$#\" \"$@\" >> \"" +
                   t.file("launcher.log") + "\"\n");
    std::string script =
        "set -e\n"
        "T='" + t.path + "'\n"
        "mkdir -p $T/usr-up $T/usr-work $T/dev-up $T/dev-work\n"
        "mount -t overlay overlay -o lowerdir=/usr,upperdir=$T/usr-up,workdir=$T/usr-work /usr\n"
        "mount -t overlay overlay -o lowerdir=/dev,upperdir=$T/dev-up,workdir=$T/dev-work /dev\n"
        "touch /dev/GPIO /dev/fb0\n"
        "mount --bind $T/gpio /dev/GPIO\n"
        "mount --bind $T/fb0 /dev/fb0\n"
        "mkdir -p /usr/gp2x\n"
        "cp $T/gp2xmenu /usr/gp2x/gp2xmenu\n"
        "chmod +x /usr/gp2x/gp2xmenu\n"
        "cd '" + warm_data_dir() + "'\n"
        "exec '" CONSOLE_BIN "' --record '" + t.file("console.replay") + "'\n";
    write_file(t.file("run.sh"), script);
    ProgramResult r = run_program({"/usr/bin/unshare", "--mount", "/bin/sh", t.file("run.sh")});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out, "Ballistics look-up table loading...Done\n");

    EXPECT_EQ(read_file(t.file("launcher.log")), "/usr/gp2x\n/usr/gp2x/gp2xmenu 0\n");
    std::string fb = read_file(t.file("fb0"));
    ASSERT_EQ(fb.size(), 153600u);
    EXPECT_NE(fb, std::string(153600, '\0')) << "the framebuffer was never written";

    // The match was recorded, whole, and plays back to the quit it ended with.
    HeadlessRun back = run_headless({"--replay", t.file("console.replay")});
    EXPECT_EQ(back.result.exit_status, 0) << back.result.err;
    EXPECT_EQ(back.result.err, "");
    ASSERT_EQ(back.trace.size(), 4u + 1u);
    EXPECT_EQ(back.trace.back()["quit_requested"].i(), 1);
}

// The devices as a careless setup or a broken machine leaves them, stood in
// for in the same way. A framebuffer smaller than one screen maps all the
// same and the first frame's write would kill the game: start-up stops with
// one line and touches nothing. A pad that cannot be read (a folder in its
// place, a device that gives nothing) leaves the game without buttons: that
// is said once, and the game runs on until it is told to stop.
TEST(ConsoleBackend, DevicesThatCannotServeAreSaidOnOneLine) {
    if (std::string(CONSOLE_BIN).empty()) GTEST_SKIP() << "this build has no console program to run here (cross build, or no SDL)";
    if (!namespaces_permitted())
        GTEST_SKIP() << "needs root and unshare --mount to stand in for the console's devices";
    const std::string screen = std::string(153600, '\0');
    struct Case {
        const char* what;
        std::string gpio_setup;       // makes /dev/GPIO in the namespace (from $T/gpio)
        std::string fb0;              // the framebuffer's bytes
        int status;
        std::string line;             // the one line on standard error
        bool runs;                    // the game starts (then SIGTERM ends it)
    } cases[] = {
        {"an empty framebuffer", "touch /dev/GPIO; mount --bind $T/gpio /dev/GPIO", "", 1,
         "the framebuffer /dev/fb0 holds 0 bytes, less than one screen (320 x 240 pixels, 153600 bytes)", false},
        {"a framebuffer of 100 bytes", "touch /dev/GPIO; mount --bind $T/gpio /dev/GPIO", std::string(100, 'x'), 1,
         "the framebuffer /dev/fb0 holds 100 bytes, less than one screen (320 x 240 pixels, 153600 bytes)", false},
        {"a framebuffer one byte short", "touch /dev/GPIO; mount --bind $T/gpio /dev/GPIO", std::string(153599, 'x'), 1,
         "the framebuffer /dev/fb0 holds 153599 bytes, less than one screen (320 x 240 pixels, 153600 bytes)", false},
        {"no button device", "rm -f /dev/GPIO", screen, 1,
         "cannot open the button device /dev/GPIO: No such file or directory", false},
        {"a folder as the button device", "rm -f /dev/GPIO; mkdir /dev/GPIO", screen, 0,
         "/dev/GPIO: the buttons cannot be read (Is a directory); they count as unchanged", true},
        {"a button device that gives nothing", "rm -f /dev/GPIO; ln -s /dev/null /dev/GPIO", screen, 0,
         "/dev/GPIO: the buttons cannot be read (no whole word); they count as unchanged", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t, data;
        copy_data_dir(data.path);
        write_file(data.file("ballistics_lut.dat"), read_file(warm_data_dir() + "/ballistics_lut.dat"));
        write_file(t.file("gpio"), words({0, 0, 0}));
        write_file(t.file("fb0"), c.fb0);
        write_file(t.file("gp2xmenu"), "#!/bin/sh\necho launched >> \"" + t.file("launcher.log") + "\"\n");
        const std::string before_fb = read_file(t.file("fb0"));
        const std::string before_cache = read_file(data.file("ballistics_lut.dat"));
        std::string script =
            "set -e\n"
            "T='" + t.path + "'\n"
            "mkdir -p $T/usr-up $T/usr-work $T/dev-up $T/dev-work\n"
            "mount -t overlay overlay -o lowerdir=/usr,upperdir=$T/usr-up,workdir=$T/usr-work /usr\n"
            "mount -t overlay overlay -o lowerdir=/dev,upperdir=$T/dev-up,workdir=$T/dev-work /dev\n" +
            c.gpio_setup + "\n"
            "touch /dev/fb0\n"
            "mount --bind $T/fb0 /dev/fb0\n"
            "mkdir -p /usr/gp2x\n"
            "cp $T/gp2xmenu /usr/gp2x/gp2xmenu\n"
            "chmod +x /usr/gp2x/gp2xmenu\n"
            "cd '" + data.path + "'\n"
            // This machine has no sound card: the sound plays to nowhere, quietly.
            "export SDL_AUDIODRIVER=dummy\n"
            "set +e\n"
            // A game that runs is stopped after a while, as a signal stops it.
            "timeout --preserve-status -s TERM " + std::string(c.runs ? "3" : "30") + " '" CONSOLE_BIN "' --record '" +
            t.file("console.replay") + "'\n";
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
