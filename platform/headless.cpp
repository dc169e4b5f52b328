// The headless backend. Time moves only when the game waits or a frame's cost
// is charged, so a run is a pure function of its seed, script and settings.
#include "platform/headless.hpp"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/buttons.hpp"
#include "platform/clock.hpp"
#include "platform/launcher.hpp"
#include "platform/playback.hpp"
#include "platform/screen.hpp"

HeadlessMachine headless;

namespace {

uint32_t virtual_ms = 0;
uint16_t framebuffer_memory[SCREEN_PIXELS];

size_t script_pos = 0;             // lines before it have times <= the clock
bool help_up = false;
uint32_t last_word = 0;

uint32_t word_at(uint32_t t) {
    const auto& s = headless.script;
    while (script_pos < s.size() && s[script_pos].time_ms <= t) ++script_pos;
    return script_pos == 0 ? 0u : s[script_pos - 1].word;
}

bool script_changes_after(uint32_t t) {
    for (size_t i = script_pos; i < headless.script.size(); ++i)
        if (headless.script[i].time_ms > t) return true;
    return false;
}

}  // namespace

void clock_start() {}
uint32_t ticks() { return virtual_ms; }
void delay(uint32_t ms) { virtual_ms += ms; }
time_t calendar_time() { return headless.seeded ? static_cast<time_t>(headless.seed) : time(nullptr); }

int buttons_open() { return 0; }

void buttons_read(int, uint32_t* word) {
    uint32_t w = word_at(virtual_ms);
    // The help screen waits for a change of the word; once the script has
    // nothing left to give, it would wait for ever.
    if (help_up && (w & PAD_MASK) == (last_word & PAD_MASK) && !script_changes_after(virtual_ms)) {
        fflush(nullptr);
        fprintf(stderr,
                "tennis-headless: the help screen waits at %" PRIu32 " ms for a button change that the "
                "script never gives\n",
                virtual_ms);
        exit(3);
    }
    last_word = w;
    *word = w;
}

int screen_open() { return 0; }
uint16_t* screen_map(int) { return framebuffer_memory; }

void screen_title(const char*) {}

void screen_shown(Shown what) {
    if (what == Shown::help) help_up = true;
    if (what == Shown::frame) help_up = false;
}

void launcher_exec() {}

// Nothing steers a headless replay but its recording.
PlaybackKeys playback_keys() { return PlaybackKeys{}; }

int32_t mute_presses() { return 0; }

void headless_charge(uint32_t ms) { virtual_ms += ms; }
const uint16_t* headless_framebuffer() { return framebuffer_memory; }
