// The game's only schedule: one pass per frame, at least FRAME_MS apart, each
// pass reading the buttons, playing the frame's rules, printing the score and
// drawing and presenting in one fixed order.
#include <cstdio>

#include "platform/clock.hpp"
#include "platform/screen.hpp"
#include "render/render.hpp"
#include "shell/run_hooks.hpp"
#include "shell/shell.hpp"
#include "sim/frame.hpp"
#include "sim/step.hpp"

namespace {

// Waits until FRAME_MS have passed since the previous frame; returns the
// frame's clock reading.
uint32_t wait_for_frame(Game& g) {
    for (;;) {
        const uint32_t now = ticks();
        if (now - g.last_tick >= FRAME_MS) return now;
        delay(1);
    }
}

}  // namespace

bool run_one_frame(Game& g) {
    poll_buttons(g);
    return finish_frame(g);
}

bool finish_frame(Game& g) {
    FrameInput& in = g.input;
    in.now = wait_for_frame(g);
    in.step = step_for(in.now - g.last_tick);
    g.last_tick = in.now;
    // A hand-over is asked for in the poll and carried out by this frame's rules.
    in.cpu_toggle[0] = g.cpu_toggle_request[0];
    in.cpu_toggle[1] = g.cpu_toggle_request[1];
    g.cpu_toggle_request[0] = g.cpu_toggle_request[1] = 0;

    g.events = play_frame(g.match, in);
    if (g.events.point_to) {
        char line[SCORE_LINE_BYTES];
        format_score_line(g.match, line);
        fputs(line, stdout);
    }
    draw_scene(g.match, g.pictures, g.screen16);
    present_frame(g.screen16, g.framebuffer);
    screen_shown(Shown::frame);

    const bool hook_stop = frame_finished(g);
    return !g.quit_requested && !hook_stop;
}

void run_frame_loop(Game& g) {
    while (run_one_frame(g)) {
    }
}
