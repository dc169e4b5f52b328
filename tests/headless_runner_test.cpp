// The headless runner's contract: command line, virtual clock, trace, exits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "sim/random.hpp"
#include "support/headless_run.hpp"

namespace {

// Each line holds a time in ms and the button word held from then on. The last change, at 1700 ms,
// falls well inside a run of 400 frames, which are at least 15 ms apart. 0x2800 is 0x2000 and
// 0x0800 together, so the jump comes while the crawl goes on.
const char* const SOME_PLAY =
    "# player 2 crawls one way, then the other, and jumps\n"
    "100 0x4000\n"
    "900 0\n"
    "1000 0x2000\n"
    "1500 0x2800\n"
    "1700 0\n";

size_t count_lines(const std::string& s) {
    size_t n = 0;
    // The comparison adds 1 for a newline and 0 otherwise, so a last line without its newline is
    // not counted.
    for (char c : s) n += c == '\n';
    return n;
}

TEST(HeadlessRunner, SameSeedAndScriptGiveTheSameRun) {
    auto a = run_headless({"--seed", "7", "--frames", "400", "--jitter", "9"}, SOME_PLAY);
    auto b = run_headless({"--seed", "7", "--frames", "400", "--jitter", "9"}, SOME_PLAY);
    ASSERT_EQ(a.result.exit_status, 0) << a.result.err;
    EXPECT_EQ(a.result.out, b.result.out);
    EXPECT_EQ(a.trace_text, b.trace_text);
    // One line for the match as set up, then one for each of the 400 frames.
    EXPECT_EQ(a.trace.size(), 401u);
}

TEST(HeadlessRunner, StartsFromTheSetUpMatch) {
    auto run = run_headless({"--seed", "1", "--frames", "1"});
    ASSERT_EQ(run.result.exit_status, 0) << run.result.err;
    ASSERT_EQ(run.trace.size(), 2u);
    const Json& start = run.trace[0];
    EXPECT_EQ(start["frame"].i(), 0);
    EXPECT_EQ(start["step"].i(), 0);
    EXPECT_EQ(start["poll_ms"].i(), 0);
    // The ll suffix keeps this comparison in 64 bits: the word is traced as 4294967295, not as -1.
    // Frame 1, with no script, brings it down to 0.
    EXPECT_EQ(start["prev_buttons"].i(), 0xFFFFFFFFll);
    MatchRandom random;
    seed_random(random, 1);
    // The expected values come from replaying the generator with the run's seed. The declarators
    // are evaluated left to right, so player 1 must get the first draw and player 2 the second;
    // any other draw made before them in the set-up would break this.
    int64_t frac1 = draw_random(random) % 256, frac2 = draw_random(random) % 256;
    for (int i = 0; i < 2; ++i) {
        const Json& p = start["players"][static_cast<size_t>(i)];
        EXPECT_EQ(p["side"].i(), i + 1);
        EXPECT_EQ(p["x_min"].i(), -320);
        EXPECT_EQ(p["x_max"].i(), 320);
        EXPECT_EQ(p["z_min"].i(), 0);
        EXPECT_EQ(p["z_max"].i(), 512);
        // The two boxes mirror each other across y = 0, each 320 deep, with the inner edge at 2816
        // on its own side.
        EXPECT_EQ(p["y_min"].i(), i == 0 ? -3136 : 2816);
        EXPECT_EQ(p["y_max"].i(), i == 0 ? -2816 : 3136);
        EXPECT_EQ(p["cpu_controlled"].i(), i == 0 ? 1 : 0);
        EXPECT_EQ(p["cpu_jump_dist"].i(), 40);
        EXPECT_EQ(p["cpu_react_dist"].i(), 22);
        EXPECT_EQ(p["cpu_contact_frac"].i(), i == 0 ? frac1 : frac2);
        EXPECT_EQ(p["body_state"].i(), 0);
    }
    EXPECT_EQ(start["ball"]["x"].i(), 0);
    EXPECT_EQ(start["ball"]["z"].i(), 0);
    EXPECT_EQ(start["ball"]["y"].i(), 2816);
    EXPECT_EQ(start["target_x"].i(), 0);
    EXPECT_EQ(start["last_hitter"].i(), 0);
    EXPECT_EQ(start["point_time"].i(), 0);

    const Json& first = run.trace[1];
    EXPECT_EQ(first["frame"].i(), 1);
    EXPECT_EQ(first["now"].i(), 0);
    // Frame 1 has no frame before it to measure from, so it gets the least step, 15 * 66 = 990, at
    // time 0.
    EXPECT_EQ(first["step"].i(), 990);
    EXPECT_EQ(first["prev_buttons"].i(), 0);
    EXPECT_EQ(first["screen"].str.size(), 8u);
}

// A frame's step is 66 for each millisecond since the frame before, at least
// 15 ms (990) and at most 3300, which a frame of 50 ms reaches.
TEST(HeadlessRunner, FrameCostSetsTheStep) {
    // The gap keeps following the cost after the step has stopped: 51 ms would make 51 * 66 =
    // 3366, which is held at 3300, while the frames still come 51 ms apart.
    struct Case {
        const char* frame_ms;
        int64_t gap_ms, step;
    } cases[] = {{"0", 15, 990},    {"15", 15, 990},   {"16", 16, 1056}, {"18", 18, 1188},
                 {"20", 20, 1320},  {"36", 36, 2376},  {"49", 49, 3234}, {"50", 50, 3300},
                 {"51", 51, 3300},  {"60", 60, 3300}};
    for (const Case& c : cases) {
        auto run = run_headless({"--seed", "3", "--frames", "30", "--frame-ms", c.frame_ms});
        ASSERT_EQ(run.result.exit_status, 0) << run.result.err;
        ASSERT_EQ(run.trace.size(), 31u);
        EXPECT_EQ(run.trace[1]["step"].i(), 990) << c.frame_ms;
        // Starts at 2 because frame 1 has the fixed step checked above, whatever the cost.
        for (size_t f = 2; f <= 30; ++f) {
            EXPECT_EQ(run.trace[f]["now"].i() - run.trace[f - 1]["now"].i(), c.gap_ms)
                << "frame-ms " << c.frame_ms << " frame " << f;
            EXPECT_EQ(run.trace[f]["step"].i(), c.step) << "frame-ms " << c.frame_ms;
        }
    }
}

// --jitter MS adds 0..MS ms to each frame's cost, both ends included; the
// frame still waits for 15 ms to have passed. Each row's gaps between frames
// must take every value from the least to the greatest, and no other.
TEST(HeadlessRunner, JitterSpansItsWholeRangeAndNeverBelowFifteenMs) {
    struct Case {
        const char* frame_ms;
        const char* jitter;
        int64_t least_gap, greatest_gap;
    } cases[] = {
        {"0", "40", 15, 40},    // most of the range is waited up to 15 ms
        {"20", "3", 20, 23},
        {"14", "2", 15, 16},    // only the top of the range shows
        {"45", "10", 45, 55},   // across the step's cap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("frame-ms ") + c.frame_ms + " jitter " + c.jitter);
        // 600 frames give 599 gaps to cover at most 26 different values, the 15 to 40 of the first
        // row. The fixed seed makes the outcome the same on each run, so a value cannot go missing
        // by chance now and then.
        auto run = run_headless({"--seed", "5", "--frames", "600", "--frame-ms", c.frame_ms,
                                 "--jitter", c.jitter});
        ASSERT_EQ(run.result.exit_status, 0) << run.result.err;
        std::set<int64_t> gaps;
        for (size_t f = 2; f < run.trace.size(); ++f) {
            const int64_t gap = run.trace[f]["now"].i() - run.trace[f - 1]["now"].i();
            EXPECT_GE(gap, c.least_gap) << "frame " << f;
            EXPECT_LE(gap, c.greatest_gap) << "frame " << f;
            gaps.insert(gap);
            EXPECT_EQ(run.trace[f]["step"].i(), std::min<int64_t>(gap * 66, 3300)) << "frame " << f;
        }
        // Together with the two bounds above, this makes the set of gaps exactly the row's range.
        for (int64_t gap = c.least_gap; gap <= c.greatest_gap; ++gap)
            EXPECT_EQ(gaps.count(gap), 1u) << "no frame came " << gap << " ms after the one before";
    }
}

TEST(HeadlessRunner, FramesCountWholeFrames) {
    auto hundred = run_headless({"--seed", "1", "--frames", "100"});
    ASSERT_EQ(hundred.result.exit_status, 0);
    EXPECT_EQ(count_lines(hundred.trace_text), 101u);
    // Zero is a valid count: the trace then holds the starting state alone.
    auto none = run_headless({"--seed", "1", "--frames", "0"});
    ASSERT_EQ(none.result.exit_status, 0);
    EXPECT_EQ(count_lines(none.trace_text), 1u);
}

TEST(HeadlessRunner, StandardOutputIsOnlyWhatTheGamePrints) {
    auto run = run_headless({"--seed", "1", "--frames", "2"});
    ASSERT_EQ(run.result.exit_status, 0);
    EXPECT_EQ(run.result.out, "Ballistics look-up table loading...Done\n");
    EXPECT_EQ(run.result.err, "");
}

TEST(HeadlessRunner, DumpsEveryNthFrame) {
    TempDir out;
    auto run = run_headless({"--seed", "1", "--frames", "10", "--dump-frames", out.path,
                             "--every", "4"});
    ASSERT_EQ(run.result.exit_status, 0) << run.result.err;
    // Files are named after the frame number, not after a running count of dumps, so --every 4
    // over 10 frames gives 4 and 8.
    for (int f : {4, 8}) {
        char name[32];
        snprintf(name, sizeof name, "/frame_%06d.png", f);
        std::string png = read_file(out.path + name);
        // Must stop the test on a short file, since substr(1, 3) throws on an empty string. A PNG
        // file opens with a non-text byte, with the three letters after it.
        ASSERT_GT(png.size(), 8u) << name;
        EXPECT_EQ(png.substr(1, 3), "PNG");
    }
    EXPECT_TRUE(read_file(out.file("frame_000005.png")).empty());
}

TEST(HeadlessRunner, BadCommandLinesStopBeforeTheGame) {
    const std::vector<std::vector<std::string>> cases = {
        {"--frames", "x"},       {"--frames", "-1"},        {"--bogus", "1"},
        {"--every", "0"},        {"--seed"},                {"stray"},
        {"--seed", "99999999999"}, {"--input", "/nonexistent/script"},
        {"--data", "/nonexistent/data"}, {"--trace", "/nonexistent/dir/t.jsonl"},
        // Line breaks in what the user typed are shown escaped, on the one line.
        {"--frames", "1\n2"},   {"--bo\ngus", "1"},     {"--frames\n"},
        {"--input", "/nonexistent/a\nb"},
    };
    for (const auto& args : cases) {
        std::vector<std::string> argv = {HEADLESS_BIN};
        argv.insert(argv.end(), args.begin(), args.end());
        // The program gets only the binary's path and the row's arguments, so the row alone causes
        // the refusal.
        ProgramResult r = run_program(argv);
        EXPECT_EQ(r.exit_status, 2) << args[0];
        // A started game prints its table-loading line here, so empty output shows that the
        // refusal came first.
        EXPECT_EQ(r.out, "") << args[0];
        EXPECT_EQ(count_lines(r.err), 1u) << args[0] << ": " << r.err;
    }
}

TEST(HeadlessRunner, BadScriptsNameTheirLine) {
    struct Case {
        const char* script;
        const char* line;
    } cases[] = {
        {"10 0x1\n5 0x2\n", "line 2"},
        {"# fine\n\nabc 1\n", "line 3"},
        {"10 0xZZ\n", "line 1"},
        {"10\n", "line 1"},
        {"10 1 2\n", "line 1"},
        {"10 0x100000000\n", "line 1"},
        {"0 1\n20 4294967296\n", "line 2"},
    };
    for (const Case& c : cases) {
        TempDir work;
        write_file(work.file("s.txt"), c.script);
        ProgramResult r = run_program({HEADLESS_BIN, "--input", work.file("s.txt")});
        EXPECT_EQ(r.exit_status, 2) << c.script;
        EXPECT_EQ(count_lines(r.err), 1u) << r.err;
        EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
    }
}

TEST(HeadlessRunner, ScriptsAcceptCommentsHexAndDecimal) {
    // At 15 ms a frame the polls fall at 0, 15, 30 and 45 ms, so frame 2 reads the hexadecimal
    // line and frame 3 the decimal one. A change counts from its very millisecond on.
    auto run = run_headless({"--frame-ms", "15", "--frames", "4"},
                            "0 0  # nothing held\n\n15 0x4000\n30 16384 # the same word\n");
    ASSERT_EQ(run.result.exit_status, 0) << run.result.err;
    EXPECT_EQ(run.trace[2]["buttons"].i(), 0x4000);
    EXPECT_EQ(run.trace[3]["buttons"].i(), 0x4000);
}

}  // namespace
