// The game on a web page. The page calls main once the browser's storage has
// been read back; each pass of the page's own main loop then plays at most one
// frame, or one poll of the help screen, so that the page never blocks. A
// replay (a seed and a button script, handed over before main) runs on the
// virtual clock instead and plays exactly the frames of a headless run.
//
// Built with TENNIS_WEB_ASYNCIFY (and emscripten's -sASYNCIFY), the page runs
// the game's own blocking frame loop instead, each wait unwound to the
// browser and resumed: the other way to run the game in a page, kept to
// measure what it costs against this one (scripts/web --bench).
#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/clock.hpp"
#include "platform/launcher.hpp"
#include "platform/output_file.hpp"
#include "platform/web.hpp"
#include "shell/ballistics_cache.hpp"
#include "shell/shell.hpp"
#include "sim/step.hpp"

namespace {

// The pictures are preloaded into the game's folder; the browser's own
// storage, kept across visits, is mounted by the page at /store and holds
// only the ballistics table, copied in before start-up and out after it.
constexpr const char* GAME_DIR = "/game";
constexpr const char* STORED_TABLE = "/store/ballistics_lut.dat";

Game game;
bool help_up = false;
int64_t frames = 0;
int64_t hold_at = -1;              // a replay waits once this many frames are played; -1: never
uint32_t replay_speed = 1;         // virtual ms per real ms
double loop_start_ms = 0;
double work_ms = 0;                // time spent in the game's frames

// The whole file, or empty when there is none.
bool read_file(const char* path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    uint8_t chunk[65536];
    size_t n = 0;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    fclose(f);
    return true;
}

void end_of_play(const char* why) {
    emscripten_cancel_main_loop();
    launcher_exec();
    printf("%s after %lld frames.\n", why, static_cast<long long>(frames));
    fflush(stdout);
    EM_ASM({ if (Module.onGameEnded) Module.onGameEnded(); });
}

// A frame of live play once FRAME_MS have passed, split where the help screen
// would block.
void live_pass() {
    if (help_up) {
        if (poll_help_screen(game)) return;
        help_up = false;
    } else {
        if (ticks() - game.play.last_tick < FRAME_MS) return;
        if (poll_frame_buttons(game)) {
            open_help_screen(game);
            help_up = true;
            return;
        }
    }
    const double start = emscripten_get_now();
    const bool go_on = finish_frame(game);
    work_ms += emscripten_get_now() - start;
    ++frames;
    if (!go_on) end_of_play("The game has ended; reload the page to play again");
}

// As many frames as the virtual clock may run ahead by now, at most a few a
// pass so that a page that was hidden does not stall when it comes back.
void replay_pass() {
    const double real_ms = (emscripten_get_now() - loop_start_ms) * replay_speed;
    for (int n = 0; n < 64 && frames != hold_at && web_replay_ms() <= real_ms; ++n) {
        const double start = emscripten_get_now();
        const bool go_on = run_one_frame(game);
        work_ms += emscripten_get_now() - start;
        ++frames;
        if (!go_on) {
            end_of_play("The replay has ended");
            return;
        }
    }
}

[[maybe_unused]] void main_loop_pass() {
    if (web_replaying()) replay_pass();
    else live_pass();
}

// Keeps a table the game has just built for the next visit.
void store_table() {
    std::vector<uint8_t> built, stored;
    if (!read_file(LUT_FILE_NAME, built)) return;
    if (read_file(STORED_TABLE, stored) && stored == built) return;
    if (!write_whole_file(STORED_TABLE, built.data(), built.size())) {
        fprintf(stderr, "%s: cannot be written; the next visit builds the table again\n",
                STORED_TABLE);
        return;
    }
    EM_ASM({
        Module.FS.syncfs(false, function(err) {
            if (err) console.warn("The ballistics table could not be stored: " + err);
            else console.log("The ballistics table is stored in the browser for the next visit.");
        });
    });
}

}  // namespace

extern "C" {

// The page's hooks: a replay before main, and a hold for looking at a frame.
EMSCRIPTEN_KEEPALIVE void tennis_replay(uint32_t seed, uint32_t speed) {
    web_replay(seed);
    replay_speed = speed > 0 ? speed : 1;
}
EMSCRIPTEN_KEEPALIVE int tennis_replay_line(uint32_t time_ms, uint32_t word) {
    return web_replay_line(time_ms, word) ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE double tennis_frames() { return static_cast<double>(frames); }
// The time the frames took, in ms, from the page's clock.
EMSCRIPTEN_KEEPALIVE double tennis_work_ms() { return work_ms; }
// A replay plays frames up to and including frame n, then waits; -1 lets it run.
EMSCRIPTEN_KEEPALIVE void tennis_hold_at(double n) { hold_at = static_cast<int64_t>(n); }
// Where a player's box stands across the court, the middle of its extent
// (player 0 is player 1).
EMSCRIPTEN_KEEPALIVE int32_t tennis_player_x(int32_t player) {
    const Player& p = game.play.match.players[player & 1];
    return static_cast<int32_t>((static_cast<int64_t>(p.x_min) + p.x_max) / 2);
}

}  // extern "C"

int main() {
    // Emscripten starts a program with every permission bit masked, so that
    // the files it makes could not be read back; a process here starts with 022.
    umask(022);
    if (chdir(GAME_DIR) != 0) {
        perror(GAME_DIR);
        return 1;
    }
    std::vector<uint8_t> stored;
    if (read_file(STORED_TABLE, stored) && !write_whole_file(LUT_FILE_NAME, stored.data(), stored.size()))
        fprintf(stderr, "%s: cannot be copied; the table is built anew\n", STORED_TABLE);

    const double start = emscripten_get_now();
    if (!start_up(game)) return 1;
    printf("Start-up took %.0f ms.\n", emscripten_get_now() - start);
    fflush(stdout);
    store_table();
    EM_ASM({ if (Module.onStarted) Module.onStarted(); });

    loop_start_ms = emscripten_get_now();
#ifdef TENNIS_WEB_ASYNCIFY
    // A replay never waits on the virtual clock: it runs through at once, up
    // to its hold.
    for (bool go_on = true; go_on && frames != hold_at; ++frames) {
        const double start = emscripten_get_now();
        go_on = run_one_frame(game);
        work_ms += emscripten_get_now() - start;
    }
    end_of_play(web_replaying() ? "The replay has ended"
                                : "The game has ended; reload the page to play again");
#else
    // Nothing else waits for this function: the page's loop goes on after it.
    emscripten_set_main_loop(main_loop_pass, 0, 0);
#endif
    return 0;
}
