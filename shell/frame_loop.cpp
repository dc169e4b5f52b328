// The game's only schedule: one pass per frame, at least FRAME_MS apart, each
// pass reading the buttons, playing the frame's rules, printing the score and
// drawing and presenting in one fixed order. A recording is written as the
// frames go; a recording played back stands in for the pad and the clock.
#include <csignal>
#include <cstdio>

#include "platform/clock.hpp"
#include "platform/playback.hpp"
#include "platform/screen.hpp"
#include "render/render.hpp"
#include "shell/effects.hpp"
#include "shell/recording.hpp"
#include "shell/run_hooks.hpp"
#include "shell/shell.hpp"
#include "shell/trace.hpp"
#include "sim/frame.hpp"
#include "sim/step.hpp"

namespace {

volatile sig_atomic_t stop_signal = 0;

void on_stop_signal(int) { stop_signal = 1; }

// Waits until FRAME_MS have passed since the previous frame; returns the
// frame's clock reading. One sleep for what is left, rather than a wake-up
// every millisecond: a frame comes just as soon, and an idle game sleeps.
uint32_t wait_for_frame(Game& g) {
    for (;;) {
        const uint32_t now = ticks();
        const uint32_t elapsed = now - g.last_tick;
        if (elapsed >= FRAME_MS) return now;
        delay(FRAME_MS - elapsed);
    }
}

// A replay in a window keeps the recorded pace between frames (a quarter of
// it while fast is held), and stands still while paused.
void pace_replay(Game& g, uint32_t delta) {
    for (;;) {
        const PlaybackKeys keys = playback_keys();
        if (keys.end) {
            g.stopping = true;
            return;
        }
        if (keys.pause) g.paused = !g.paused;
        const uint32_t wait = keys.fast ? delta / 4 : delta;
        if (!g.paused && ticks() - g.pace_last >= wait) break;
        if (stop_signalled()) return;
        delay(1);
    }
    g.pace_last = ticks();
}

// Says how a replay ended, and with what status the program ends.
void end_replay(Game& g, ReplayStatus status) {
    const Replay& r = *g.setup.replay;
    if (status == ReplayStatus::truncated) {
        fflush(stdout);
        fprintf(stderr, "%s: recording ends at frame %lld\n", g.setup.program,
                static_cast<long long>(r.frame));
    } else if (status == ReplayStatus::corrupt) {
        fflush(stdout);
        fprintf(stderr, "%s: %s\n", g.setup.program, r.problem.c_str());
        g.exit_status = 4;
    }
}

}  // namespace

void stop_on_signals() {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool stop_signalled() { return stop_signal != 0; }

bool run_one_frame(Game& g) {
    if (stop_signalled() || g.stopping) return false;
    Replay* replay = g.setup.replay;
    if (replay) {
        const ReplayStatus status = replay_begin_frame(*replay);
        if (status != ReplayStatus::frame) {
            end_replay(g, status);
            return false;
        }
    }
    poll_buttons(g);
    return finish_frame(g);
}

bool finish_frame(Game& g) {
    // A signal, or a replay that ran out, during the poll: the frame is not played.
    if (stop_signalled() || g.stopping) return false;
    Replay* replay = g.setup.replay;
    uint32_t now;
    if (replay) {
        now = g.last_tick + replay->delta;
        if (g.setup.replay_paced) pace_replay(g, replay->delta);
        if (g.stopping) return false;
    } else {
        now = wait_for_frame(g);
    }
    return play_polled_frame(g, now, true);
}

bool play_polled_frame(Game& g, uint32_t now, bool show) {
    FrameInput& in = g.input;
    Replay* replay = g.setup.replay;
    in.now = now;
    const uint32_t elapsed = in.now - g.last_tick;
    in.step = step_for(elapsed);
    g.last_tick = in.now;
    hand_over_requests(g.pad, in);

    g.events = play_frame(g.match, in, *g.table);
    ++g.frame;
    play_frame_effects(g);
    if (g.events.point_to) {
        char line[SCORE_LINE_BYTES];
        format_score_line(g.match, line);
        fputs(line, stdout);
    }
    draw_scene(g.match, g.pictures, g.screen16);
    if (show) {
        present_frame(g.screen16, g.framebuffer);
        screen_shown(Shown::frame);
    }

    if (g.recorder) record_frame(*g.recorder, elapsed, g.match);
    if (replay) {
        const ReplayStatus status = replay_end_frame(*replay, g.match);
        if (status == ReplayStatus::corrupt) {
            end_replay(g, status);
            g.stopping = true;
        }
    }
    if (g.setup.trace) write_trace_line(g.setup.trace, g, g.setup.trace_events);
    const bool hook_stop = frame_finished(g);
    return !g.pad.quit_requested && !hook_stop && !g.stopping;
}

void run_frame_loop(Game& g) {
    while (run_one_frame(g)) {
    }
}
