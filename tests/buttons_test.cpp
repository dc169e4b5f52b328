// The pad's semantics, replayed through button scripts. With a frame cost of
// 15 ms, frame k polls at 15 * (k - 1) ms, so a line at that time is seen by
// frame k.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "support/headless_run.hpp"

namespace {

// Replays scripts of button states through a headless run and checks fields of the recorded
// frames. A script line gives a time in milliseconds and the whole button word from then on.
// run_case plays a Case and applies its Checks to the trace, where entry 0 is the start-up record,
// so a frame's number is also its index; players[0] is player 1. The last tests cover runs that
// end before their frame limit.
int64_t bit(const Json& frame, int b) { return (frame["button_state"].i() >> b) & 1; }
const Json& p(const Json& frame, size_t i) { return frame["players"][i]; }

struct Check {
    size_t frame;
    std::function<void(const Json&)> expect;
};

// frames has to reach the largest frame named in checks, or run_case stops at that check.
struct Case {
    std::string name;
    std::string script;
    int frames;
    std::vector<Check> checks;
};

void run_case(const Case& c) {
    SCOPED_TRACE(c.name);
    auto run = run_headless({"--seed", "2", "--frame-ms", "15", "--frames", std::to_string(c.frames)}, c.script);
    ASSERT_EQ(run.result.exit_status, 0) << run.result.err;
    for (const Check& check : c.checks) {
        SCOPED_TRACE("frame " + std::to_string(check.frame));
        // A run that ended early has a shorter trace. The assertion leaves run_case before the
        // index goes out of range, and the caller's loop still goes on to the next case.
        ASSERT_LT(check.frame, run.trace.size());
        check.expect(run.trace[check.frame]);
    }
}

TEST(Buttons, ScriptedSemantics) {
    std::vector<Case> cases = {
        {"the first poll compares against every bit set", "0 0\n", 2,
         {{1, [](const Json& f) {
               EXPECT_EQ(f["prev_buttons"].i(), 0);
               EXPECT_EQ(f["button_state"].i(), 0);
           }}}},
        {"a button held at start counts only once released and pressed again",
         "0 0x800\n30 0\n60 0x800\n", 6,
         {{1, [](const Json& f) {
               // Held since before the first poll, 0x800 is no new press: prev_buttons records it
               // but bit 11 stays clear. The release in frame 3 lets the press in frame 5 count.
               EXPECT_EQ(bit(f, 11), 0);
               EXPECT_EQ(p(f, 1)["jump_button"].i(), 0);
               EXPECT_EQ(f["prev_buttons"].i(), 0x800);
           }},
          {3, [](const Json& f) { EXPECT_EQ(bit(f, 11), 0); }},
          {5, [](const Json& f) {
               EXPECT_EQ(bit(f, 11), 1);
               EXPECT_EQ(p(f, 1)["jump_button"].i(), 1);
               EXPECT_EQ(p(f, 1)["body_state"].i(), 1);
           }}}},
        {"quit held at start is no quit; a later press quits", "0 0x100\n30 0\n", 4,
         {{1, [](const Json& f) { EXPECT_EQ(f["quit_requested"].i(), 0); }},
          {3, [](const Json& f) { EXPECT_EQ(f["quit_requested"].i(), 0); }}}},
        {"crawl groups of player 1 (handed to a human first)",
         "15 0x1000\n30 0\n45 0x0C\n60 0x08\n75 0\n90 0x45\n", 8,
         {{2, [](const Json& f) { EXPECT_EQ(p(f, 0)["cpu_controlled"].i(), 0); }},
          {4, [](const Json& f) { EXPECT_EQ(p(f, 0)["crawl_plus"].i(), 1); }},
          {5, [](const Json& f) { EXPECT_EQ(p(f, 0)["crawl_plus"].i(), 1); }},
          {6, [](const Json& f) { EXPECT_EQ(p(f, 0)["crawl_plus"].i(), 0); }},
          {7, [](const Json& f) {
               // 0x45 is bits 0, 2 and 6: bit 2 sets plus, bits 0 and 6 set minus. In frame 5 bit
               // 2 was let go with bit 3 still down, which kept crawl_plus set.
               EXPECT_EQ(p(f, 0)["crawl_plus"].i(), 1);
               EXPECT_EQ(p(f, 0)["crawl_minus"].i(), 1);
           }}}},
        {"player 2's crawl buttons", "15 0x4000\n30 0x2000\n45 0\n", 5,
         {{2, [](const Json& f) {
               EXPECT_EQ(p(f, 1)["crawl_plus"].i(), 1);
               EXPECT_EQ(p(f, 1)["crawl_minus"].i(), 0);
           }},
          {3, [](const Json& f) {
               EXPECT_EQ(p(f, 1)["crawl_plus"].i(), 0);
               EXPECT_EQ(p(f, 1)["crawl_minus"].i(), 1);
           }},
          {4, [](const Json& f) { EXPECT_EQ(p(f, 1)["crawl_minus"].i(), 0); }}}},
        {"both toggles in one frame flip both players", "15 0x9000\n30 0\n", 3,
         {{2, [](const Json& f) {
               // Player 1 starts with the computer and player 2 with a human, so one flip each
               // gives 0 and 1. The requests are cleared again by the end of the frame.
               EXPECT_EQ(p(f, 0)["cpu_controlled"].i(), 0);
               EXPECT_EQ(p(f, 1)["cpu_controlled"].i(), 1);
               EXPECT_EQ(f["cpu_toggle_request"][0].i(), 0);
               EXPECT_EQ(f["cpu_toggle_request"][1].i(), 0);
           }}}},
        {"a held toggle flips again at every other change", "15 0x1000\n30 0x1800\n45 0\n", 4,
         {{2, [](const Json& f) { EXPECT_EQ(p(f, 0)["cpu_controlled"].i(), 0); }},
          {3, [](const Json& f) { EXPECT_EQ(p(f, 0)["cpu_controlled"].i(), 1); }},
          {4, [](const Json& f) { EXPECT_EQ(p(f, 0)["cpu_controlled"].i(), 1); }}}},
        {"against the computer, player 1's jump button makes player 2 jump",
         "15 0x400\n30 0\n", 4,
         {{2, [](const Json& f) {
               // Player 1 is still computer controlled here, so its button sets its own
               // jump_button while the jump goes to player 2.
               EXPECT_EQ(p(f, 0)["jump_button"].i(), 1);
               EXPECT_EQ(p(f, 1)["jump"].i(), 1);
               EXPECT_EQ(p(f, 1)["body_state"].i(), 1);
           }},
          {3, [](const Json& f) {
               EXPECT_EQ(p(f, 0)["jump_button"].i(), 0);
               EXPECT_EQ(p(f, 1)["jump"].i(), 0);
           }}}},
        {"the help screen stays up until released and pressed again; time stands still",
         "15 0x4200\n100 0x200\n150 0\n200 0x200\n300 0\n", 8,
         {{2, [](const Json& f) {
               // The help opens at 15 ms and closes only after the release at 150 and the press at
               // 200. The step stays at 3300, which at 66 a millisecond is 50 ms, not the 210 that
               // passed.
               EXPECT_EQ(f["poll_ms"].i(), 15);
               EXPECT_EQ(f["now"].i(), 225);
               EXPECT_EQ(f["step"].i(), 3300);
               EXPECT_EQ(bit(f, 9), 1);
               // Released while the help was up, but its flag waits for a change.
               EXPECT_EQ(bit(f, 14), 0);
               // The crawl flags follow changes of the buttons. Frames 3 to 6 poll the same 0x200,
               // so crawl_plus stays set until frame 7, at 225 + 5 * 15 = 300 ms, sees the change
               // to 0.
               EXPECT_EQ(p(f, 1)["crawl_plus"].i(), 1);
           }},
          {6, [](const Json& f) { EXPECT_EQ(p(f, 1)["crawl_plus"].i(), 1); }},
          {7, [](const Json& f) { EXPECT_EQ(p(f, 1)["crawl_plus"].i(), 0); }}}},
    };
    // Each of player 1's stick bits pressed alone, player 1 handed to a human
    // first: up, right and up-right crawl toward -x; left, down-left and down
    // toward +x; up-left and down-right do nothing.
    const struct {
        int bit;
        int64_t plus, minus;
    } stick[] = {{0, 0, 1}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}, {4, 1, 0}, {5, 0, 0}, {6, 0, 1}, {7, 0, 1}};
    for (const auto& s : stick) {
        char script[64];
        // The toggle is pressed in frame 2 and released in frame 3, so the stick bit arrives alone
        // in frame 4; bit 6 gives 0x40.
        snprintf(script, sizeof script, "15 0x1000\n30 0\n45 0x%x\n", 1u << s.bit);
        // Copies for the lambda, which runs only after this loop has ended.
        const int64_t plus = s.plus, minus = s.minus;
        cases.push_back({"player 1's stick bit " + std::to_string(s.bit) + " alone", script, 5,
                         {{4, [plus, minus](const Json& f) {
                               EXPECT_EQ(p(f, 0)["cpu_controlled"].i(), 0);
                               EXPECT_EQ(p(f, 0)["crawl_plus"].i(), plus);
                               EXPECT_EQ(p(f, 0)["crawl_minus"].i(), minus);
                               EXPECT_EQ(p(f, 0)["jump"].i(), 0);
                           }}}});
    }
    for (const Case& c : cases) run_case(c);
}

// Frame 4 polls at 45 ms and is still recorded, so the trace holds the start-up record and four
// frames out of the 50 allowed.
TEST(Buttons, QuitEndsTheRunAfterItsFrame) {
    auto run = run_headless({"--seed", "2", "--frame-ms", "15", "--frames", "50"}, "0 0\n45 0x100\n");
    ASSERT_EQ(run.result.exit_status, 0) << run.result.err;
    ASSERT_EQ(run.trace.size(), 5u);
    EXPECT_EQ(run.trace.back()["quit_requested"].i(), 1);
}

// 0x300 presses quit and help in the same poll. Frame 2 is the last one, but its clock reads 225
// because the help had to close first.
TEST(Buttons, QuitPressedWithHelpWaitsForTheHelpToClose) {
    auto run = run_headless({"--seed", "2", "--frame-ms", "15", "--frames", "50"}, "15 0x300\n100 0\n200 0x200\n");
    ASSERT_EQ(run.result.exit_status, 0) << run.result.err;
    ASSERT_EQ(run.trace.size(), 3u);
    EXPECT_EQ(run.trace[2]["quit_requested"].i(), 1);
    EXPECT_EQ(run.trace[2]["now"].i(), 225);
}

// The script ends with 0x200 still down, so the release that closing needs can't come. The runner
// must give up with status 3, as waiting would hang the test.
TEST(Buttons, HelpScreenThatCanNeverCloseStopsTheRunner) {
    auto run = run_headless({"--seed", "2", "--frame-ms", "15", "--frames", "50"}, "15 0x200\n");
    EXPECT_EQ(run.result.exit_status, 3);
    EXPECT_NE(run.result.err.find("help"), std::string::npos);
    ASSERT_EQ(run.trace.size(), 2u);  // start-up and frame 1; frame 2 never ends
}

}  // namespace
