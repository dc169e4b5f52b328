// The console program for real: its button device, framebuffer and launcher
// are stood in for by files inside a private mount namespace, so the test
// sees exactly which paths it opens, what it writes and how it hands over.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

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

}  // namespace
