// Start-up in its fixed order: randoms, devices, back buffer, clock, splash,
// pictures, ballistics table, the match and its first ball.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "images/images.hpp"
#include "platform/buttons.hpp"
#include "platform/clock.hpp"
#include "platform/screen.hpp"
#include "render/render.hpp"
#include "shell/effects.hpp"
#include "shell/recording.hpp"
#include "shell/shell.hpp"
#include "shots/shots.hpp"
#include "sim/rules_version.hpp"
#include "sim/sim.hpp"

namespace {

// What is wrong with a picture the loader yielded nothing for, in a few
// words: the loader's own messages are spread over both streams and not all
// of them name the file.
const char* picture_fault(const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) return strerror(errno);
    static const uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    uint8_t signature[8] = {};
    const size_t n = fread(signature, 1, sizeof signature, f);
    fclose(f);
    if (n < sizeof signature || memcmp(signature, png_signature, sizeof signature) != 0)
        return "not a PNG file";
    return "damaged or cut short, it cannot be decoded";
}

// Loads one picture the game cannot run without; when the loader yields
// nothing, one line says which picture and what is wrong with it.
template <typename T>
bool load_picture(const char* path, uint8_t mode, T*& pixels, uint16_t& w, uint16_t& h) {
    uint8_t width_bits = 0;
    pixels = static_cast<T*>(load_png(path, &w, &h, &width_bits, mode));
    if (!pixels) {
        fflush(stdout);  // the loader's own message first
        fprintf(stderr, "Cannot start without the picture \"%s\": %s.\n", path, picture_fault(path));
        return false;
    }
    return true;
}

bool has_size(const char* path, uint16_t w, uint16_t h, uint16_t want_w, uint16_t want_h) {
    if (w == want_w && h == want_h) return true;
    fprintf(stderr, "The picture \"%s\" is %u x %u; the game needs %u x %u.\n", path, w, h,
            want_w, want_h);
    return false;
}

bool same_size(const char* path, uint16_t w, uint16_t h, const char* first, uint16_t first_w,
               uint16_t first_h) {
    if (w == first_w && h == first_h) return true;
    fprintf(stderr, "The picture \"%s\" is %u x %u, but \"%s\" is %u x %u; they must match.\n",
            path, w, h, first, first_w, first_h);
    return false;
}

bool load_pictures(Game& g) {
    Pictures& pics = g.pictures;
    uint16_t w = 0, h = 0;
    if (!load_picture("splash.png", LOAD_RGB565, pics.splash, w, h)) return false;
    if (!has_size("splash.png", w, h, SCREEN_W, SCREEN_H)) return false;
    show_fullscreen(pics.splash, g.framebuffer);
    screen_shown(Shown::splash);

    if (!load_picture("map.png", LOAD_RGB565, pics.help_image, w, h) ||
        !has_size("map.png", w, h, SCREEN_W, SCREEN_H))
        return false;

    if (!load_picture("background.png", LOAD_RGB565, pics.background, pics.background_w,
                      pics.background_h))
        return false;
    if (!has_size("background.png", pics.background_w, pics.background_h, BACK_W, BACK_H))
        return false;
    pics.court16 = court_in_back_buffer_form(pics.background, pics.background_w, pics.background_h);

    if (!load_picture("ball.png", LOAD_RGB565, pics.ball_sprite, pics.ball_w, pics.ball_h))
        return false;
    uint16_t ball_w = pics.ball_w, ball_h = pics.ball_h;
    uint8_t* alpha = nullptr;
    if (!load_picture("ball_alpha.png", LOAD_MASK8, alpha, pics.ball_w, pics.ball_h))
        return false;
    if (!same_size("ball_alpha.png", pics.ball_w, pics.ball_h, "ball.png", ball_w, ball_h)) {
        free(alpha);
        return false;
    }
    merge_alpha(pics.ball_sprite, alpha, pics.ball_w, pics.ball_h);
    free(alpha);  // the sprite carries the alpha from here on

    static const char* const board_paths[5] = {"board/00.png", "board/15.png", "board/30.png",
                                               "board/40.png", "board/a.png"};
    uint16_t first_w = 0, first_h = 0;
    for (int i = 0; i < 5; ++i) {
        if (!load_picture(board_paths[i], LOAD_MASK8, pics.board_images[i], pics.board_w,
                          pics.board_h))
            return false;
        if (i == 0) {
            first_w = pics.board_w;
            first_h = pics.board_h;
        } else if (!same_size(board_paths[i], pics.board_w, pics.board_h, board_paths[0],
                              first_w, first_h)) {
            return false;
        }
    }
    for (int i = 0; i < 10; ++i) {
        char path[12];
        snprintf(path, sizeof path, "board/%d.png", i);
        if (!load_picture(path, LOAD_MASK8, pics.digit_images[i], pics.digit_w, pics.digit_h))
            return false;
        if (i == 0) {
            first_w = pics.digit_w;
            first_h = pics.digit_h;
        } else if (!same_size(path, pics.digit_w, pics.digit_h, "board/0.png", first_w,
                              first_h)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool start_up(Game& g) {
    const Replay* replay = g.setup.replay;
    const time_t start_time = replay ? static_cast<time_t>(replay->header.start_time) : calendar_time();
    g.seed = replay ? replay->header.seed : static_cast<uint32_t>(start_time);

    g.gpio_fd = buttons_open();
    g.fb_fd = screen_open();
    if (g.gpio_fd < 0) {
        fputs("Cannot start without the button device.\n", stderr);
        return false;
    }
    if (g.fb_fd < 0) {
        fputs("Cannot start without the framebuffer.\n", stderr);
        return false;
    }

    g.screen16 = static_cast<uint16_t*>(calloc(BACK_W * BACK_H, sizeof(uint16_t)));
    if (!g.screen16) {
        fwrite("malloc returned null on screen16\n", 1, 33, stderr);
        return false;
    }

    g.framebuffer = screen_map(g.fb_fd);
    if (!g.framebuffer) {
        fputs("Cannot start without the framebuffer mapping.\n", stderr);
        return false;
    }

    clock_start();

    if (!load_pictures(g)) return false;
    // The sound is the one part the game plays on without.
    load_effects(g);

    // The pictures are read; the cache may live elsewhere.
    if (g.setup.cache_dir && chdir(g.setup.cache_dir) != 0) {
        fprintf(stderr, "%s: %s: %s; the ballistics cache is kept with the pictures\n", g.setup.program,
                g.setup.cache_dir, strerror(errno));
    }
    if (!prepare_ballistics_table()) {
        fputs("Cannot start without the ballistics table.\n", stderr);
        return false;
    }

    setup_match(g.match, g.seed);
    // Taken after the slow loading so that the first frame neither waits nor
    // takes a step inflated by it. A replay starts where its match started.
    const uint32_t start_tick = replay ? replay->header.start_tick : ticks();
    g.last_tick = start_tick - FRAME_MS;
    g.input.now = start_tick;
    g.sound_origin = start_tick;
    g.pace_last = ticks();
    g.pad = fresh_pad();

    // A network match is recorded once both machines agree on its seed.
    if (g.setup.record_path && !g.setup.net) {
        static Recorder recorder;
        // A 32-bit time_t (the console's) holds the same seconds as unsigned.
        const uint64_t seconds = sizeof(time_t) < sizeof(uint64_t)
                                     ? static_cast<uint32_t>(start_time)
                                     : static_cast<uint64_t>(start_time);
        const RecordingHeader header{RECORDING_FORMAT, RULES_VERSION, g.seed, seconds, start_tick};
        std::string error;
        if (open_recording(recorder, g.setup.record_path, header, g.setup.record_sync, error)) {
            g.recorder = &recorder;
        } else {
            // A match is worth playing even when it cannot be kept.
            fprintf(stderr, "%s: %s; the match is not recorded\n", g.setup.program, error.c_str());
        }
    }
    return true;
}
