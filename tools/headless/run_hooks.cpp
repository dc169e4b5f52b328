// The runner's run hooks: after every frame the watcher, the frame dump, and
// the frame's cost on the virtual clock; the frame count ends the run.
#include "shell/run_hooks.hpp"

#include "platform/headless.hpp"
#include "tools/headless/frame_dump.hpp"
#include "tools/headless/runner.hpp"

RunnerSettings runner;

namespace {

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

bool startup_finished(const Game&) {
    jitter_state = headless.seed;
    return runner.frames == 0;
}

bool frame_finished(const Game& game) {
    if (runner.watch_frame) runner.watch_frame(game, game.frame);
    if (!runner.dump_dir.empty() && game.frame % runner.every == 0)
        dump_frame(runner.dump_dir, game.frame, headless_framebuffer());
    headless_charge(runner.frame_ms);
    if (runner.jitter_ms) headless_charge(next_jitter(runner.jitter_ms));
    return runner.frames >= 0 && game.frame >= runner.frames;
}
