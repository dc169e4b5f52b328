// The runner's run hooks: after start-up and after every frame, the trace
// line, the watcher, the frame dump, and the frame's cost on the virtual
// clock.
#include "shell/run_hooks.hpp"

#include "platform/clock.hpp"
#include "platform/headless.hpp"
#include "tools/headless/frame_dump.hpp"
#include "tools/headless/runner.hpp"
#include "tools/headless/trace.hpp"

RunnerSettings runner;

namespace {

int64_t frame = 0;

// The runner's own generator for frame-time jitter; the match's random
// numbers are never touched.
uint64_t jitter_state = 0;
uint32_t next_jitter(uint32_t max_ms) {
    jitter_state += 0x9E3779B97F4A7C15ull;
    uint64_t z = jitter_state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<uint32_t>(z % (static_cast<uint64_t>(max_ms) + 1));
}

}  // namespace

bool startup_finished(const Game& game) {
    frame = 0;
    jitter_state = headless.seed;
    if (runner.trace) write_trace_line(runner.trace, FrameFacts{0, 0, ticks(), 0, 0}, game, false);
    headless_next_frame();
    return runner.frames == 0;
}

bool frame_finished(const Game& game) {
    ++frame;
    const HeadlessPoll poll = headless_first_poll();
    const FrameFacts facts{frame, poll.poll_ms, game.input.now, game.input.step, poll.buttons};
    if (runner.trace) write_trace_line(runner.trace, facts, game, runner.trace_events);
    if (runner.watch_frame) runner.watch_frame(game, frame);
    if (!runner.dump_dir.empty() && frame % runner.every == 0)
        dump_frame(runner.dump_dir, frame, headless_framebuffer());
    headless_charge(runner.frame_ms);
    if (runner.jitter_ms) headless_charge(next_jitter(runner.jitter_ms));
    headless_next_frame();
    return runner.frames >= 0 && frame >= runner.frames;
}
