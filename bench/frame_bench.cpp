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
#include "render/render.hpp"
#include "shell/frame_seam.hpp"
#include "shell/run_hooks.hpp"
#include "shell/shell.hpp"
#include "sim/sim.hpp"
#include "tools/headless/runner.hpp"
#include "quiet_stdout.hpp"

namespace {

constexpr uint32_t SEED = 1;
constexpr int64_t MID_RALLY_FRAME = 950;

// The game, and the match in play at that moment: what a frame changes
// besides the buffers.
struct MidRally {
    bool ok = false;
    Game game{};
    MatchPlay moment{};
};

// Plays the match once, on first use, from the game's data folder.
MidRally& mid_rally() {
    static MidRally m = [] {
        MidRally r;
        QuietStdout quiet;
        if (chdir(DATA_DIR) != 0) return r;
        headless = HeadlessMachine{};
        headless.seeded = true;
        headless.seed = SEED;
        // Player 2 is handed to the computer 100 ms in.
        headless.script = {{0, 0}, {100, pad_bit(PAD_Y)}, {200, 0}};
        runner = RunnerSettings{};
        runner.frames = MID_RALLY_FRAME;
        if (!start_up(r.game) || startup_finished(r.game.last, r.game.play.match)) return r;
        run_frame_loop(r.game);
        const MatchState& s = r.game.play.match;
        r.ok = s.point_time == 0 && s.players[0].cpu_controlled && s.players[1].cpu_controlled;
        r.moment = r.game.play;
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
        m.game.play = m.moment;
        m.game.play.last_tick = ticks() - FRAME_MS;
        run_one_frame(m.game);
        benchmark::DoNotOptimize(m.game.framebuffer[0]);
    }
}
BENCHMARK(BM_WholeFrame);

// Frames of play that go on from the moment: serves, points and all, with
// nothing put back between them.
void BM_FramesOfPlay(benchmark::State& bench) {
    if (!ready(bench)) return;
    MidRally& m = mid_rally();
    QuietStdout quiet;
    m.game.play = m.moment;
    m.game.play.last_tick = ticks() - FRAME_MS;
    for (auto _ : bench) {
        run_one_frame(m.game);
        benchmark::DoNotOptimize(m.game.framebuffer[0]);
    }
}
BENCHMARK(BM_FramesOfPlay);

void BM_DrawScene(benchmark::State& bench) {
    if (!ready(bench)) return;
    MidRally& m = mid_rally();
    m.game.play = m.moment;
    for (auto _ : bench) {
        draw_scene(m.game.play.match, m.game.pictures, m.game.screen16);
        benchmark::DoNotOptimize(m.game.screen16[0]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawScene);

void BM_PresentFrame(benchmark::State& bench) {
    if (!ready(bench)) return;
    MidRally& m = mid_rally();
    m.game.play = m.moment;
    draw_scene(m.game.play.match, m.game.pictures, m.game.screen16);
    for (auto _ : bench) {
        present_frame(m.game.screen16, m.game.framebuffer);
        benchmark::DoNotOptimize(m.game.framebuffer[0]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PresentFrame);

// The simulation's share of a frame: the rules of one frame, from the moment
// each pass. Putting the match back is a copy of a few hundred bytes.
void BM_SimulationStep(benchmark::State& bench) {
    if (!ready(bench)) return;
    MidRally& m = mid_rally();
    FrameInput in{};
    in.now = m.moment.last_tick + FRAME_MS;
    in.step = FRAME_STEP;
    for (auto _ : bench) {
        m.game.play.match = m.moment.match;
        FrameEvents e = play_frame(m.game.play.match, in, *m.game.play.table);
        benchmark::DoNotOptimize(e);
        benchmark::DoNotOptimize(m.game.play.match);
    }
}
BENCHMARK(BM_SimulationStep);

// A network match's rollback: the last confirmed frame's snapshot put back,
// and the eight frames since played again, as every frame is played, with
// the other player's input as it really was (a press and a release among
// them).
void BM_RollbackEightFrames(benchmark::State& bench) {
    if (!ready(bench)) return;
    MidRally& m = mid_rally();
    MatchPlay play{};
    FrameReads reads[8];
    for (int f = 0; f < 8; ++f) reads[f].add(f >= 2 && f < 6 ? pad_bit(PAD_X) : 0);
    for (auto _ : bench) {
        play = m.moment;
        for (const FrameReads& r : reads) {
            const FrameRecord e = play_read_frame(play, r, play.last_tick, play.last_tick + FRAME_MS);
            benchmark::DoNotOptimize(e);
        }
        benchmark::DoNotOptimize(play);
    }
}
BENCHMARK(BM_RollbackEightFrames);

// A snapshot of the whole match, as rollback and recordings take it.
void BM_CopyMatchState(benchmark::State& bench) {
    if (!ready(bench)) return;
    MidRally& m = mid_rally();
    MatchState copy{};
    for (auto _ : bench) {
        benchmark::DoNotOptimize(m.moment.match);
        copy = m.moment.match;
        benchmark::DoNotOptimize(copy);
    }
    bench.counters["bytes"] = sizeof(MatchState);
}
BENCHMARK(BM_CopyMatchState);

}  // namespace
