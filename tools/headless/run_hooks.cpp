// The runner's run hooks: after every frame the watcher, the frame dump, and
// the frame's cost on the virtual clock; the frame count ends the run.
#include "shell/run_hooks.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/headless.hpp"
#include "shell/program_info.hpp"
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

// A dump that cannot be written is said once, and no more are tried.
void dumps_fail(const std::string& why) {
    fflush(stdout);
    fprintf(stderr, "%s: %s; no more frames are dumped\n", runner.program, why.c_str());
    runner.dump_dir.clear();
    runner.dumps_failed = true;
}

}  // namespace

bool startup_finished(const FrameRecord&, const MatchState&) {
    jitter_state = headless.seed;
    // The dump folder is made only once start-up has gone through.
    if (!runner.dump_dir.empty() && mkdir(runner.dump_dir.c_str(), 0777) != 0 && errno != EEXIST)
        dumps_fail(shown(runner.dump_dir) + ": " + strerror(errno));
    return runner.frames == 0;
}

bool frame_finished(const FrameRecord& frame, const MatchState& match) {
    if (runner.watch_frame) runner.watch_frame(frame, match);
    std::string why;
    if (!runner.dump_dir.empty() && frame.frame % runner.every == 0 &&
        !dump_frame(runner.dump_dir, frame.frame, headless_framebuffer(), why))
        dumps_fail(why);
    headless_charge(runner.frame_ms);
    if (runner.jitter_ms) headless_charge(next_jitter(runner.jitter_ms));
    return runner.frames >= 0 && frame.frame >= runner.frames;
}
