// The cost of one frame and of its parts, taken from a match in mid-rally:
// the headless game is played in this process, computer against computer,
// up to a frame where the ball is high over the net and both bodies are in
// the air. Every benchmark starts each pass from that same moment.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/clock.hpp"
#include "platform/headless.hpp"
#include "platform/run_hooks.hpp"
#include "render/render.hpp"
#include "shell/shell.hpp"
#include "shots/shots.hpp"
#include "sim/sim.hpp"
#include "quiet_stdout.hpp"

namespace {

constexpr uint32_t SEED = 1;
constexpr int64_t MID_RALLY_FRAME = 950;


// Everything a frame reads or changes besides the pictures: the match and the
// program-wide values.
struct Moment {
    MatchState state;
    uint8_t buttons[19];
    int32_t target;
    uint8_t hitter, prev_hitter, lob;
};

Moment take_moment(const MatchState& state) {
    Moment m{};
    m.state = state;
    std::memcpy(m.buttons, button_state, sizeof m.buttons);
    m.target = target_x;
    m.hitter = last_hitter;
    m.prev_hitter = prev_last_hitter;
    m.lob = lob_shot;
    return m;
}

void restore(const Moment& m, MatchState& state) {
    state = m.state;
    std::memcpy(button_state, m.buttons, sizeof m.buttons);
    target_x = m.target;
    last_hitter = m.hitter;
    prev_last_hitter = m.prev_hitter;
    lob_shot = m.lob;
}

struct MidRally {
    bool ok = false;
    MatchState state{};
    Moment moment{};
};

// Plays the match once, on first use, from the game's data folder.
MidRally& mid_rally() {
    static MidRally m = [] {
        MidRally r;
        QuietStdout quiet;
        if (chdir(DATA_DIR) != 0) return r;
        headless = HeadlessSettings{};
        headless.seeded = true;
        headless.seed = SEED;
        // Player 2 is handed to the computer 100 ms in.
        headless.script = {{0, 0}, {100, 0x8000}, {200, 0}};
        headless.frames = MID_RALLY_FRAME;
        if (!start_up(r.state) || startup_finished(r.state)) return r;
        run_frame_loop(r.state);
        // From here on every pass of the loop is one frame.
        headless.frames = 0;
        r.ok = r.state.point_time == 0 && r.state.players[0].cpu_controlled &&
               r.state.players[1].cpu_controlled;
        r.moment = take_moment(r.state);
        return r;
    }();
    return m;
}

bool ready(benchmark::State& bench) {
    if (mid_rally().ok) return true;
    bench.SkipWithError("the match did not reach a rally at the chosen frame");
    return false;
}

// One pass of the frame loop: buttons, the wait, simulation, scoring, scene
// and presentation. The clock reads 15 ms after the previous frame, so the
// step is 990 as in a frame of normal play.
void BM_WholeFrame(benchmark::State& bench) {
    if (!ready(bench)) return;
    MidRally& m = mid_rally();
    QuietStdout quiet;
    for (auto _ : bench) {
        restore(m.moment, m.state);
        m.state.last_tick = ticks() - 15;
        run_frame_loop(m.state);
        benchmark::DoNotOptimize(m.state.framebuffer[0]);
    }
}
BENCHMARK(BM_WholeFrame);

// Frames of play that go on from the moment: serves, points and all, with
// nothing put back between them.
void BM_FramesOfPlay(benchmark::State& bench) {
    if (!ready(bench)) return;
    MidRally& m = mid_rally();
    QuietStdout quiet;
    restore(m.moment, m.state);
    m.state.last_tick = ticks() - 15;
    for (auto _ : bench) {
        run_frame_loop(m.state);
        benchmark::DoNotOptimize(m.state.framebuffer[0]);
    }
}
BENCHMARK(BM_FramesOfPlay);

void BM_DrawScene(benchmark::State& bench) {
    if (!ready(bench)) return;
    MidRally& m = mid_rally();
    restore(m.moment, m.state);
    for (auto _ : bench) {
        draw_scene(m.state);
        benchmark::DoNotOptimize(m.state.screen16[0]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawScene);

void BM_PresentFrame(benchmark::State& bench) {
    if (!ready(bench)) return;
    MidRally& m = mid_rally();
    restore(m.moment, m.state);
    draw_scene(m.state);
    for (auto _ : bench) {
        present_frame(m.state.screen16, m.state.framebuffer);
        benchmark::DoNotOptimize(m.state.framebuffer[0]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PresentFrame);

// The simulation's share of a frame, in the frame loop's order: ball flight,
// both computer players, both bodies and both contacts. Putting the records
// back costs a few hundred bytes of copying in each pass.
void BM_SimulationStep(benchmark::State& bench) {
    if (!ready(bench)) return;
    MidRally& m = mid_rally();
    constexpr int32_t STEP = 990;
    for (auto _ : bench) {
        restore(m.moment, m.state);
        MatchState& s = m.state;
        const uint32_t now = s.last_tick + 15;
        fly_ball(s.ball, STEP);
        cpu_decide(s, 0, STEP, now);
        cpu_decide(s, 1, STEP, now);
        prev_last_hitter = last_hitter;
        move_body(s.players[0], STEP, now);
        move_body(s.players[1], STEP, now);
        resolve_contact(s.players[0], s.ball);
        resolve_contact(s.players[1], s.ball);
        benchmark::DoNotOptimize(s.ball);
        benchmark::DoNotOptimize(s.players);
    }
}
BENCHMARK(BM_SimulationStep);

}  // namespace
