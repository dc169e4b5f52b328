// The game's only schedule: one pass per frame, at least 15 ms apart, each
// pass simulating, scoring, drawing and presenting in one fixed order.
#include "platform/clock.hpp"
#include "platform/run_hooks.hpp"
#include "platform/screen.hpp"
#include "render/render.hpp"
#include "shell/shell.hpp"
#include "shots/shots.hpp"
#include "sim/sim.hpp"

namespace {

constexpr int32_t STEP_PER_MS = 66;
constexpr int32_t MAX_STEP = 3300;   // a slow frame advances 50 ms at most

// Waits until 15 ms have passed since the previous frame; returns the step.
// The product is formed in 64 bits so that a clock that stood still for hours
// (a help screen left up) cannot wrap back into the waiting range.
int32_t wait_for_frame(MatchState& state, uint32_t& now) {
    uint64_t raw;
    for (;;) {
        now = ticks();
        raw = static_cast<uint64_t>(now - state.last_tick) * STEP_PER_MS;
        if (raw > 989) break;
        delay(1);
    }
    state.last_tick = now;
    return raw <= MAX_STEP ? static_cast<int32_t>(raw) : MAX_STEP;
}

}  // namespace

void run_frame_loop(MatchState& state) {
    for (;;) {
        poll_buttons(state);
        uint32_t now = 0;
        int32_t step = wait_for_frame(state, now);

        serve_when_due(state, now);
        fly_ball(state.ball, step);
        apply_toggles(state);
        for (int p = 0; p < 2; ++p)
            if (state.players[p].cpu_controlled) cpu_decide(state, p, step, now);
        // Taken before contact or a serve can change it: the computer compares
        // the two in the next frame to notice a new shot.
        prev_last_hitter = last_hitter;
        move_body(state.players[0], step, now);
        move_body(state.players[1], step, now);
        resolve_contact(state.players[0], state.ball);
        resolve_contact(state.players[1], state.ball);
        bounce_off_end_walls(state.ball);
        decide_point(state, now);
        draw_scene(state);
        present_frame(state.screen16, state.framebuffer);
        screen_shown(Shown::frame);

        bool backend_stop = frame_finished(state);
        if (state.quit_requested || backend_stop) break;
    }
}
