// tennis-sound-alloc-count: the window's and the console's sound (SDL_mixer,
// on SDL's dummy audio driver) on a counting heap. The effects are loaded
// first; then for a while, as in play, each 15 ms frame starts a busy frame's
// effects, with the volume and the mute changed now and then, while SDL's
// audio thread mixes. Nothing may be allocated or released meanwhile, by the
// game's thread or by the mixer's.
//
//   tennis-sound-alloc-count --data DIR [--frames N]
//
// Exit status: 0 when nothing was allocated, 1 when something was, 2 for a
// bad command line or a sound that did not open.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sound.hpp"
#include "platform/wav.hpp"
#include "shell/effects.hpp"
#include "tools/alloc_count/counting_heap.hpp"

namespace {

}  // namespace

int main(int argc, char** argv) {
    std::string data;
    long frames = 200;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "--data") == 0) data = argv[i + 1];
        else if (strcmp(argv[i], "--frames") == 0) frames = strtol(argv[i + 1], nullptr, 10);
    }
    if (data.empty() || frames <= 0 || argc % 2 == 0) {
        fprintf(stderr, "usage: tennis-sound-alloc-count --data DIR [--frames N]\n");
        return 2;
    }
    // The counter must see what is allocated, or a count of 0 would prove nothing.
    void* (*volatile allocate)(size_t) = malloc;
    heap_counting(true);
    void* probe = allocate(16);
    heap_counting(false);
    free(probe);
    if (heap_count().allocations != 1) {
        fprintf(stderr, "tennis-sound-alloc-count: the allocation counter does not see malloc\n");
        return 2;
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string why;
    if (!sound_open(why)) {
        fprintf(stderr, "tennis-sound-alloc-count: %s\n", why.c_str());
        return 2;
    }
    int32_t effects[EFFECT_COUNT];
    for (int e = 0; e < EFFECT_COUNT; ++e) {
        std::vector<int16_t> s;
        read_wav((data + "/" + EFFECT_FILES[e]).c_str(), SOUND_RATE, s, why);
        effects[e] = s.empty() ? -1 : sound_load(s.data(), static_cast<int32_t>(s.size()), why);
        if (effects[e] < 0) {
            fprintf(stderr, "tennis-sound-alloc-count: %s: %s\n", EFFECT_FILES[e], why.c_str());
            return 2;
        }
    }
    const Effect busy[] = {Effect::strike_hard, Effect::ground_bounce, Effect::wall_bounce, Effect::set_won};
    heap_counting(true);
    for (long f = 0; f < frames; ++f) {
        for (Effect e : busy) sound_play(effects[effect_index(e)], SOUND_FULL_GAIN, static_cast<int32_t>(f % 129), 0);
        if (f % 20 == 5) sound_change_volume(-1, 0);
        if (f % 20 == 15) sound_change_volume(1, 0);
        if (f % 50 == 25) sound_toggle_mute(0);
        SDL_Delay(15);
    }
    heap_counting(false);
    sound_close();
    const HeapCount c = heap_count();
    fprintf(stderr, "tennis-sound-alloc-count: %ld frames of effects: %llu allocations, %llu releases\n", frames,
            static_cast<unsigned long long>(c.allocations), static_cast<unsigned long long>(c.releases));
    return c.allocations == 0 && c.releases == 0 ? 0 : 1;
}
