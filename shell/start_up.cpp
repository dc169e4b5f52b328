// Start-up in its fixed order: randoms, devices, back buffer, clock, splash,
// pictures, ballistics table, the match and its first ball.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "images/images.hpp"
#include "platform/buttons.hpp"
#include "platform/clock.hpp"
#include "platform/screen.hpp"
#include "render/render.hpp"
#include "shell/shell.hpp"
#include "shots/shots.hpp"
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

bool load_pictures(MatchState& state) {
    uint16_t w = 0, h = 0;
    uint32_t* splash = nullptr;
    if (!load_picture("splash.png", LOAD_RGB565, splash, w, h)) return false;
    if (!has_size("splash.png", w, h, SCREEN_W, SCREEN_H)) {
        free(splash);
        return false;
    }
    show_fullscreen(splash, state.framebuffer);
    screen_shown(Shown::splash);

    bool help_ok = load_picture("map.png", LOAD_RGB565, state.help_image, w, h) &&
                   has_size("map.png", w, h, SCREEN_W, SCREEN_H);
    free(splash);
    if (!help_ok) return false;

    if (!load_picture("background.png", LOAD_RGB565, state.background, state.background_w,
                      state.background_h))
        return false;
    if (!has_size("background.png", state.background_w, state.background_h, BACK_W, BACK_H))
        return false;

    Ball& ball = state.ball;
    if (!load_picture("ball.png", LOAD_RGB565, ball.sprite, ball.sprite_w, ball.sprite_h))
        return false;
    uint16_t ball_w = ball.sprite_w, ball_h = ball.sprite_h;
    uint8_t* alpha = nullptr;
    if (!load_picture("ball_alpha.png", LOAD_MASK8, alpha, ball.sprite_w, ball.sprite_h))
        return false;
    if (!same_size("ball_alpha.png", ball.sprite_w, ball.sprite_h, "ball.png", ball_w, ball_h)) {
        free(alpha);
        return false;
    }
    merge_alpha(ball.sprite, alpha, ball.sprite_w, ball.sprite_h);
    free(alpha);  // the sprite carries the alpha from here on

    static const char* const board_paths[5] = {"board/00.png", "board/15.png", "board/30.png",
                                               "board/40.png", "board/a.png"};
    uint16_t first_w = 0, first_h = 0;
    for (int i = 0; i < 5; ++i) {
        if (!load_picture(board_paths[i], LOAD_MASK8, state.board_images[i], state.board_w,
                          state.board_h))
            return false;
        if (i == 0) {
            first_w = state.board_w;
            first_h = state.board_h;
        } else if (!same_size(board_paths[i], state.board_w, state.board_h, board_paths[0],
                              first_w, first_h)) {
            return false;
        }
    }
    for (int i = 0; i < 10; ++i) {
        char path[12];
        snprintf(path, sizeof path, "board/%d.png", i);
        if (!load_picture(path, LOAD_MASK8, state.digit_images[i], state.digit_w, state.digit_h))
            return false;
        if (i == 0) {
            first_w = state.digit_w;
            first_h = state.digit_h;
        } else if (!same_size(path, state.digit_w, state.digit_h, "board/0.png", first_w,
                              first_h)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool start_up(MatchState& state) {
    for (int i = 0; i < 2; ++i) state.points[i] = state.games[i] = state.sets[i] = 0;
    static const char* const labels[5] = {"0", "15", "30", "40", "A"};
    for (int i = 0; i < 5; ++i) state.point_labels[i] = labels[i];

    srandom(static_cast<unsigned>(calendar_time()));

    state.gpio_fd = buttons_open();
    state.fb_fd = screen_open();
    if (state.gpio_fd < 0) {
        fputs("Cannot start without the button device.\n", stderr);
        return false;
    }
    if (state.fb_fd < 0) {
        fputs("Cannot start without the framebuffer.\n", stderr);
        return false;
    }

    state.screen16 = static_cast<uint16_t*>(calloc(BACK_W * BACK_H, sizeof(uint16_t)));
    if (!state.screen16) {
        fwrite("malloc returned null on screen16\n", 1, 33, stderr);
        return false;
    }

    state.framebuffer = screen_map(state.fb_fd);
    if (!state.framebuffer) {
        fputs("Cannot start without the framebuffer mapping.\n", stderr);
        return false;
    }

    clock_start();

    if (!load_pictures(state)) return false;

    if (!prepare_ballistics_table()) {
        fputs("Cannot start without the ballistics table.\n", stderr);
        return false;
    }

    setup_match(state);
    // Taken after the slow loading so that the first frame neither waits nor
    // takes a step inflated by it.
    state.last_tick = ticks() - 15;
    target_x = 0;
    state.point_time = 0;
    state.point_award = 0;
    // The opening ball is a shot of player 2 from its end line; its velocity
    // already points toward player 1.
    aim_shot(state.ball, state.players[1], 32);
    last_hitter = 0;
    state.prev_buttons = 0xFFFFFFFFu;
    state.cpu_toggle_request[0] = state.cpu_toggle_request[1] = 0;
    return true;
}
