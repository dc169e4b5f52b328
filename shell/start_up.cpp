// Start-up in its fixed order: randoms, devices, back buffer, clock, splash,
// pictures, ballistics table, the match and its first ball.
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "images/images.hpp"
#include "platform/buttons.hpp"
#include "platform/clock.hpp"
#include "platform/screen.hpp"
#include "render/render.hpp"
#include "shell/ballistics_cache.hpp"
#include "shell/effects.hpp"
#include "shell/pictures.hpp"
#include "shell/program_info.hpp"
#include "shell/recording.hpp"
#include "shell/shell.hpp"
#include "sim/rules_version.hpp"
#include "sim/sim.hpp"

namespace {

// Where the pictures were looked for (the working directory), for messages.
std::string picture_folder() {
    char here[PATH_MAX];
    return getcwd(here, sizeof here) ? shown(here) : std::string("the working directory");
}

// The one line that says which picture the game cannot start without, where
// it looked, and what is wrong with the file.
void cannot_start_without(const char* path, const char* why) {
    fflush(stdout);  // whatever the loader said first
    fprintf(stderr, "Cannot start without the picture \"%s\" in %s: %s.\n", path, picture_folder().c_str(), why);
}

// A picture's header size, read before anything is decoded, so that a wrong
// size costs nothing however large the header claims it is.
struct HeaderSize {
    uint32_t w = 0, h = 0;
};

bool read_header(const char* path, HeaderSize& size) {
    if (const char* why = read_png_header(path, &size.w, &size.h)) {
        cannot_start_without(path, why);
        return false;
    }
    return true;
}

bool has_size(const char* path, HeaderSize size, uint16_t want_w, uint16_t want_h) {
    if (size.w == want_w && size.h == want_h) return true;
    fprintf(stderr, "The picture \"%s\" is %" PRIu32 " x %" PRIu32 "; the game needs %u x %u.\n", path,
            size.w, size.h, want_w, want_h);
    return false;
}

bool same_size(const char* path, HeaderSize size, const char* first, HeaderSize first_size) {
    if (size.w == first_size.w && size.h == first_size.h) return true;
    fprintf(stderr,
            "The picture \"%s\" is %" PRIu32 " x %" PRIu32 ", but \"%s\" is %" PRIu32 " x %" PRIu32
            "; they must match.\n",
            path, size.w, size.h, first, first_size.w, first_size.h);
    return false;
}

// Decodes one picture whose header passed its checks. When the loader
// yields nothing, one line says which picture and what is wrong with it.
template <typename T>
bool load_picture(const char* path, HeaderSize size, uint8_t mode, T*& pixels, uint16_t& w, uint16_t& h) {
    if (!png_size_allowed(size.w, size.h, mode)) {
        char why[96];
        snprintf(why, sizeof why, "%" PRIu32 " x %" PRIu32 " pixels, more than a picture may take (%" PRIu64
                 " MiB decoded)", size.w, size.h, PNG_MAX_DECODED_BYTES >> 20);
        cannot_start_without(path, why);
        return false;
    }
    uint8_t width_bits = 0;
    pixels = static_cast<T*>(load_png(path, &w, &h, &width_bits, mode));
    if (!pixels) {
        uint32_t again_w = 0, again_h = 0;
        const char* why = read_png_header(path, &again_w, &again_h);
        cannot_start_without(path, why ? why : "damaged or cut short, it cannot be decoded");
        return false;
    }
    return true;
}

bool load_pictures(Game& g) {
    Pictures& pics = g.pictures;
    uint16_t w = 0, h = 0;
    HeaderSize size;
    if (!read_header("splash.png", size) || !has_size("splash.png", size, SCREEN_W, SCREEN_H) ||
        !load_picture("splash.png", size, LOAD_RGB565, pics.splash, w, h))
        return false;
    show_fullscreen(pics.splash, g.framebuffer);
    screen_shown(Shown::splash);

    if (!read_header("map.png", size) || !has_size("map.png", size, SCREEN_W, SCREEN_H) ||
        !load_picture("map.png", size, LOAD_RGB565, pics.help_image, w, h))
        return false;

    if (!read_header("background.png", size) || !has_size("background.png", size, BACK_W, BACK_H) ||
        !load_picture("background.png", size, LOAD_RGB565, pics.background, pics.background_w,
                      pics.background_h))
        return false;
    pics.court16 = court_in_back_buffer_form(pics.background, pics.background_w, pics.background_h);

    HeaderSize ball;
    if (!read_header("ball.png", ball) ||
        !load_picture("ball.png", ball, LOAD_RGB565, pics.ball_sprite, pics.ball_w, pics.ball_h))
        return false;
    uint8_t* alpha = nullptr;
    if (!read_header("ball_alpha.png", size) || !same_size("ball_alpha.png", size, "ball.png", ball) ||
        !load_picture("ball_alpha.png", size, LOAD_MASK8, alpha, pics.ball_w, pics.ball_h))
        return false;
    merge_alpha(pics.ball_sprite, alpha, pics.ball_w, pics.ball_h);
    free(alpha);  // the sprite carries the alpha from here on

    HeaderSize first;
    for (int i = 0; i < 5; ++i) {
        if (!read_header(SCORE_PICTURES[i], size)) return false;
        if (i == 0) first = size;
        if (!same_size(SCORE_PICTURES[i], size, SCORE_PICTURES[0], first) ||
            !load_picture(SCORE_PICTURES[i], size, LOAD_MASK8, pics.board_images[i], pics.board_w, pics.board_h))
            return false;
    }
    for (int i = 0; i < 10; ++i) {
        if (!read_header(DIGIT_PICTURES[i], size)) return false;
        if (i == 0) first = size;
        if (!same_size(DIGIT_PICTURES[i], size, DIGIT_PICTURES[0], first) ||
            !load_picture(DIGIT_PICTURES[i], size, LOAD_MASK8, pics.digit_images[i], pics.digit_w, pics.digit_h))
            return false;
    }
    return true;
}

}  // namespace

bool start_up(Game& g) {
    const Replay* replay = g.setup.replay;
    const time_t start_time = replay ? static_cast<time_t>(replay->header.start_time) : calendar_time();
    g.seed = replay ? replay->header.seed : static_cast<uint32_t>(start_time);

    // A device that cannot be had is said on one line by the machine's
    // backend itself, which alone knows what stands behind it.
    g.gpio_fd = buttons_open();
    g.fb_fd = screen_open();
    if (g.gpio_fd < 0 || g.fb_fd < 0) return false;

    g.screen16 = static_cast<uint16_t*>(calloc(BACK_W * BACK_H, sizeof(uint16_t)));
    if (!g.screen16) {
        fwrite("malloc returned null on screen16\n", 1, 33, stderr);
        return false;
    }

    g.framebuffer = screen_map(g.fb_fd);
    if (!g.framebuffer) return false;

    clock_start();

    if (!load_pictures(g)) return false;
    // The sound is the one part the game plays on without.
    load_effects(g.sound, g.setup.program, g.setup.start_muted);

    // The pictures are read; the cache may live elsewhere.
    if (g.setup.cache_dir && chdir(g.setup.cache_dir) != 0) {
        fprintf(stderr, "%s: %s: %s; the ballistics cache is kept with the pictures\n", g.setup.program,
                g.setup.cache_dir, strerror(errno));
    }
    g.play.table = prepare_ballistics_table().release();
    if (!g.play.table) {
        fputs("Cannot start without the ballistics table.\n", stderr);
        return false;
    }

    setup_match(g.play.match, g.seed, *g.play.table);
    // Taken after the slow loading so that the first frame neither waits nor
    // takes a step inflated by it. A replay starts where its match started.
    const uint32_t start_tick = replay ? replay->header.start_tick : ticks();
    start_play(g, start_tick);
    g.pacing.last = ticks();
    // Room for the reads of any frame but one whose help screen sees hundreds
    // of changes: the frame loop allocates nothing.
    g.reads.runs.reserve(256);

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
            if (g.setup.record_named) g.output_failed = true;
        }
    }
    return true;
}
