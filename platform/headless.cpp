// The headless backend. Time moves only when the game waits or a frame's cost
// is charged, so a run is a pure function of its seed, script and settings.
#include "platform/headless.hpp"

#include <cstdlib>

#include "platform/buttons.hpp"
#include "platform/clock.hpp"
#include "platform/launcher.hpp"
#include "platform/run_hooks.hpp"
#include "platform/screen.hpp"
#include "tools/headless/frame_dump.hpp"
#include "tools/headless/trace.hpp"

HeadlessSettings headless;

namespace {

uint32_t virtual_ms = 0;
uint16_t framebuffer_memory[320 * 240];

size_t script_pos = 0;             // lines before it have times <= the clock
bool help_up = false;
bool first_read_pending = true;
uint32_t last_word = 0;
HeadlessFrameInfo info = {};
uint32_t previous_tick = 0;

// The runner's own generator for frame-time jitter; the game's random() is
// never touched, its sequence belongs to the match.
uint64_t jitter_state = 0;
uint32_t next_jitter(uint32_t max_ms) {
    jitter_state += 0x9E3779B97F4A7C15ull;
    uint64_t z = jitter_state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<uint32_t>(z % (static_cast<uint64_t>(max_ms) + 1));
}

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

void clock_start() { jitter_state = headless.seed; }
uint32_t ticks() { return virtual_ms; }
void delay(uint32_t ms) { virtual_ms += ms; }
time_t calendar_time() { return headless.seeded ? static_cast<time_t>(headless.seed) : time(nullptr); }

int buttons_open() { return 0; }

void buttons_read(int, uint32_t* word) {
    uint32_t w = word_at(virtual_ms);
    if (first_read_pending) {
        first_read_pending = false;
        info.poll_ms = virtual_ms;
        info.buttons = w & 0x7FFFF;
    }
    // The help screen waits for a change of the word; once the script has
    // nothing left to give, it would wait for ever.
    if (help_up && (w & 0x7FFFF) == (last_word & 0x7FFFF) && !script_changes_after(virtual_ms)) {
        fflush(headless.trace);
        fprintf(stderr,
                "tennis-headless: the help screen waits at %u ms for a button change that the "
                "script never gives\n",
                virtual_ms);
        exit(3);
    }
    last_word = w;
    *word = w;
}

int screen_open() { return 0; }
uint16_t* screen_map(int) { return framebuffer_memory; }

void screen_shown(Shown what) {
    if (what == Shown::help) help_up = true;
    if (what == Shown::frame) help_up = false;
}

void launcher_exec() {}

bool startup_finished(const MatchState& state) {
    info = HeadlessFrameInfo{0, 0, virtual_ms, 0, 0, framebuffer_memory};
    previous_tick = state.last_tick;
    if (headless.trace) write_trace_line(headless.trace, info, state);
    first_read_pending = true;
    return headless.frames == 0;
}

bool frame_finished(const MatchState& state) {
    ++info.frame;
    info.now = state.last_tick;
    uint64_t raw = static_cast<uint64_t>(state.last_tick - previous_tick) * 66;
    info.step = raw < 3300 ? static_cast<int32_t>(raw) : 3300;
    previous_tick = state.last_tick;
    if (headless.trace) write_trace_line(headless.trace, info, state);
    if (headless.watch_frame) headless.watch_frame(state, info.frame);
    if (!headless.dump_dir.empty() && info.frame % headless.every == 0)
        dump_frame(headless.dump_dir, info.frame, framebuffer_memory);
    virtual_ms += headless.frame_ms;
    if (headless.jitter_ms) virtual_ms += next_jitter(headless.jitter_ms);
    first_read_pending = true;
    return headless.frames >= 0 && info.frame >= headless.frames;
}
