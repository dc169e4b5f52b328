// The match as one value: its own random numbers, two matches side by side in
// one process, and a copy that carries on exactly as the original.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "sim/random.hpp"
#include "sim/sim.hpp"
#include "support/ballistics_once.hpp"

namespace {

// The generator is the C library's classic random() sequence, written out so
// that the match does not depend on the library; here it is held against the
// library that defines that sequence, seeds at the edges of the range
// included.
TEST(MatchRandom, DrawsWhatTheClassicRandomDrawsForEverySeed) {
#ifndef __GLIBC__
    GTEST_SKIP() << "the reference sequence is the GNU C library's random()";
#else
    const uint32_t seeds[] = {0, 1, 2, 42, 20261221, 0x7FFFFFFFu, 0x80000000u, 0x80000001u, 0xFFFFFFFFu};
    for (uint32_t seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        srandom(seed);
        MatchRandom r;
        seed_random(r, seed);
        for (int i = 0; i < 1000000; ++i) {
            const long want = random();
            const int32_t got = draw_random(r);
            if (got != want) {
                ADD_FAILURE() << "draw " << i << ": " << got << ", the library gives " << want;
                break;
            }
        }
    }
#endif
}

TEST(MatchRandom, SeedZeroIsTakenAsOne) {
    MatchRandom zero, one;
    seed_random(zero, 0);
    seed_random(one, 1);
    EXPECT_EQ(zero, one);
}

// A stream of frame inputs like a computer-against-computer run's: frames a
// little late now and then (so steps other than 990 come up), a hand-over
// of player 2 to the computer in frame 3, and otherwise no change of buttons.
std::vector<FrameInput> computer_against_computer(int frames) {
    std::vector<FrameInput> inputs;
    uint32_t now = 0;
    for (int n = 1; n <= frames; ++n) {
        const uint32_t elapsed = FRAME_MS + static_cast<uint32_t>((n * 7919) % 23 == 0 ? n % 41 : 0);
        now += elapsed;
        FrameInput in{};
        in.now = now;
        in.step = step_for(elapsed);
        in.controls_changed = n == 1;
        in.cpu_toggle[1] = n == 3;
        inputs.push_back(in);
    }
    return inputs;
}

bool same_bytes(const MatchState& a, const MatchState& b) { return memcmp(&a, &b, sizeof a) == 0; }

TEST(MatchState, TwoMatchesFromOneSeedStayEqualAndACopyIsTheWholeMatch) {
    ASSERT_TRUE(ballistics_table_ready());
    constexpr int FRAMES = 20000, COPY_AT = 5000;
    const std::vector<FrameInput> inputs = computer_against_computer(FRAMES);
    MatchState a, b, copy;
    setup_match(a, 31337, test_table());
    setup_match(b, 31337, test_table());
    int points = 0, strikes = 0;
    for (int n = 0; n < FRAMES; ++n) {
        const FrameEvents ea = play_frame(a, inputs[n], test_table());
        const FrameEvents eb = play_frame(b, inputs[n], test_table());
        ASSERT_TRUE(a == b && same_bytes(a, b)) << "frame " << n + 1;
        ASSERT_EQ(memcmp(&ea, &eb, sizeof ea), 0) << "frame " << n + 1;
        points += ea.point_to != 0;
        strikes += ea.strikes;
        if (n + 1 == COPY_AT) copy = a;
        if (n + 1 > COPY_AT) {
            play_frame(copy, inputs[n], test_table());
            ASSERT_TRUE(copy == a && same_bytes(copy, a)) << "the copy parts at frame " << n + 1;
        }
    }
    // A run that played tennis, so the comparison saw the whole rule book.
    EXPECT_TRUE(a.players[0].cpu_controlled && a.players[1].cpu_controlled);
    EXPECT_GT(points, 10);
    EXPECT_GT(strikes, 50);
    // Another seed is another match.
    MatchState other;
    setup_match(other, 31338, test_table());
    for (int n = 0; n < 3000; ++n) play_frame(other, inputs[n], test_table());
    MatchState first;
    setup_match(first, 31337, test_table());
    for (int n = 0; n < 3000; ++n) play_frame(first, inputs[n], test_table());
    EXPECT_FALSE(other == first);
}

}  // namespace
