// tennis_sound_bench: the cost of starting effects on the window's and the
// console's sound (SDL_mixer on SDL's dummy driver, so no device is needed):
// one effect, and a busy frame's four (two strikes, a bounce, a point). Each
// pass starts from silent voices: they are stopped between passes, outside
// the timing.
#include <benchmark/benchmark.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sound.hpp"
#include "platform/wav.hpp"
#include "shell/effects.hpp"

namespace {

int32_t effects[EFFECT_COUNT];
bool ready = false;

bool open_sound() {
    std::string why;
    if (!sound_open(why)) {
        fprintf(stderr, "tennis_sound_bench: %s\n", why.c_str());
        return false;
    }
    for (int e = 0; e < EFFECT_COUNT; ++e) {
        std::vector<int16_t> s;
        read_wav((std::string(DATA_DIR) + "/" + EFFECT_FILES[e]).c_str(), SOUND_RATE, s, why);
        effects[e] = s.empty() ? -1 : sound_load(s.data(), static_cast<int32_t>(s.size()), why);
        if (effects[e] < 0) {
            fprintf(stderr, "tennis_sound_bench: %s: %s\n", EFFECT_FILES[e], why.c_str());
            return false;
        }
    }
    return true;
}

void start(benchmark::State& bench, std::initializer_list<Effect> frame) {
    if (!ready) {
        bench.SkipWithError("no sound");
        return;
    }
    for (auto _ : bench) {
        for (Effect e : frame) sound_play(effects[effect_index(e)], SOUND_FULL_GAIN, 40, 0);
        bench.PauseTiming();
        Mix_HaltChannel(-1);
        bench.ResumeTiming();
    }
}

void BM_StartAnEffect(benchmark::State& bench) { start(bench, {Effect::serve}); }
BENCHMARK(BM_StartAnEffect);

void BM_StartABusyFramesEffects(benchmark::State& bench) {
    start(bench, {Effect::strike_hard, Effect::lob, Effect::ground_bounce, Effect::point_won});
}
BENCHMARK(BM_StartABusyFramesEffects);

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ready = open_sound();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sound_close();
    return ready ? 0 : 1;
}
