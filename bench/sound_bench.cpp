// What sound adds to a frame on the game's side: the shell turning a busy
// frame's events (two strikes, a bounce and a point) into effects, each with
// its stereo position and gain, on the headless machine (which keeps nothing
// unless asked for a mix); and the part of starting an effect that every
// live machine does on the game's thread, panning its samples into a voice's
// buffer (the live mixer's own cost, SDL_mixer's locks included, is
// tennis_sound_bench's).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <vector>

#include "platform/headless.hpp"
#include "platform/sound.hpp"
#include "shell/effects.hpp"
#include "shell/frame_record.hpp"
#include "sim/sim.hpp"

namespace {

struct Loaded {
    bool ok = false;
    EffectPlayer sound{};
    FrameRecord frame{};
    MatchState match{};
};

Loaded& loaded() {
    static Loaded l = [] {
        Loaded r;
        if (chdir(DATA_DIR) != 0) return r;
        headless = HeadlessMachine{};
        load_effects(r.sound, "sound_bench", false);
        r.ok = true;
        for (int32_t s : r.sound.sounds) r.ok &= s >= 0;
        return r;
    }();
    return l;
}

void BM_FrameEffects(benchmark::State& bench) {
    Loaded& l = loaded();
    if (!l.ok) {
        bench.SkipWithError("the effects did not load from the data folder");
        return;
    }
    FrameEvents& e = l.frame.events;
    e = FrameEvents{};
    e.strikes = 2;
    e.strike[0] = StrikeEvent{0, 0, 9000};
    e.strike[1] = StrikeEvent{1, 1, 7800};
    e.ground_bounce = 1;
    e.point_to = 1;
    l.match.ball.x = 640;
    l.match.ball.y = -1200;
    l.match.ball.vz = 2100;
    for (auto _ : bench) {
        play_frame_effects(l.sound, l.frame, l.match);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameEffects);

// The longest of a rally's effects (the serve, 0.3 s) panned as a voice
// plays it.
void BM_PanAnEffect(benchmark::State& bench) {
    const int32_t count = SOUND_RATE * 3 / 10;
    std::vector<int16_t> mono(static_cast<size_t>(count)), stereo(static_cast<size_t>(count) * 2);
    for (int32_t i = 0; i < count; ++i) mono[static_cast<size_t>(i)] = static_cast<int16_t>((i * 7919) % 40000 - 20000);
    for (auto _ : bench) {
        pan_samples(mono.data(), count, pan_gains(40), stereo.data());
        benchmark::DoNotOptimize(stereo.data());
        benchmark::ClobberMemory();
    }
    bench.counters["samples"] = count;
}
BENCHMARK(BM_PanAnEffect);

}  // namespace
