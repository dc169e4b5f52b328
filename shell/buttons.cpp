// A frame's poll: the words it reads from the pad (or from the recording
// played back), its help screen's among them while the poll has it up. The
// frame takes the words once the poll is done (shell/frame_seam.hpp).
#include <cstdio>

#include "platform/buttons.hpp"
#include "platform/clock.hpp"
#include "platform/playback.hpp"
#include "platform/screen.hpp"
#include "platform/sound.hpp"
#include "render/render.hpp"
#include "shell/effects.hpp"
#include "shell/recording.hpp"
#include "shell/shell.hpp"

namespace {

constexpr uint32_t HELP_POLL_MS = 15;

// One word from the pad, or from the recording being played; every word read
// is one of the frame's reads.
uint32_t read_masked(Game& g) {
    uint32_t word = g.help_pad.prev_buttons;
    if (Replay* replay = g.setup.replay) {
        if (!replay_next_word(*replay, word)) {
            fprintf(stderr, "%s: %s: frame %lld: the match read more button words than the frame recorded\n",
                    g.setup.program, replay->path.c_str(), static_cast<long long>(replay->frame));
            g.exit_status = 4;
            g.stopping = true;
        }
    } else {
        buttons_read(g.gpio_fd, &g.read_buffer);
        word = g.read_buffer & PAD_MASK;
    }
    g.reads.add(word);
    take_sound_buttons(g.sound, word, g.poll_ms);
    return word;
}

bool help_goes_on(const Game& g) { return !g.stopping && !stop_signalled(); }

// The help screen's pause between polls. A paced replay may be sped up, or
// ended, meanwhile.
void help_pause(Game& g) {
    sound_feed();
    if (g.setup.replay && g.setup.replay_paced) {
        const PlaybackKeys keys = playback_keys();
        if (keys.end) g.stopping = true;
        delay(keys.fast ? HELP_POLL_MS / 4 : HELP_POLL_MS);
        return;
    }
    delay(HELP_POLL_MS);
}

}  // namespace

void poll_buttons(Game& g) {
    if (poll_frame_buttons(g)) help_screen(g);
}

bool poll_frame_buttons(Game& g) {
    g.poll_ms = g.setup.replay ? g.play.last_tick + g.setup.replay->poll_offset : ticks();
    g.reads.clear();
    g.help_pad = g.play.pad;
    FrameInput unused{};
    return take_poll_word(g.help_pad, read_masked(g), unused);
}

// Stays up until the help button has been released and pressed again: a
// pause between every two polls, and one after the last.
void help_screen(Game& g) {
    open_help_screen(g);
    bool up = true;
    do {
        up = poll_help_screen(g);
        help_pause(g);
    } while (up && help_goes_on(g));
}

void open_help_screen(Game& g) {
    show_fullscreen(g.pictures.help_image, g.framebuffer);
    screen_shown(Shown::help);
    g.help_released = 0;
    play_effect(g.sound, Effect::help_opened, g.poll_ms);
}

bool poll_help_screen(Game& g) {
    take_help_word(g.help_pad, read_masked(g));
    if (!help_button_down(g.help_pad)) g.help_released = 1;
    const bool up = !(g.help_released && help_button_down(g.help_pad));
    // A replay's clock stands still while its help screen is up.
    if (!up) play_effect(g.sound, Effect::help_closed, g.setup.replay ? g.poll_ms : ticks());
    return up;
}
