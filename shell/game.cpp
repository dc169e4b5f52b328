// The program: start-up, the frame loop until quit, the hand-back.
#include <cstdlib>

#include "platform/launcher.hpp"
#include "platform/sound.hpp"
#include "shell/net_match.hpp"
#include "shell/recording.hpp"
#include "shell/run_hooks.hpp"
#include "shell/shell.hpp"
#include "shell/trace.hpp"

namespace {

// One game for the whole run; nothing is released before the hand-back.
Game game;

// However the program ends (the window closed, a help screen that can never
// close), the recording gets its end mark and reaches the disk.
void close_recording_at_exit() {
    if (game.recorder) close_recording(*game.recorder);
}

}  // namespace

int game_main(const GameSetup& setup) {
    game.setup = setup;
    stop_on_signals();
    if (!start_up(game)) return 1;
    atexit(close_recording_at_exit);
    if (game.setup.net) {
        game.exit_status = run_network_match(game, *game.setup.net);
    } else {
        if (game.setup.trace) write_trace_line(game.setup.trace, game, game.setup.trace_events);
        if (!startup_finished(game)) run_frame_loop(game);
    }
    if (game.recorder) close_recording(*game.recorder);
    sound_close();
    fflush(nullptr);
    // The console's launcher replaces the process; a replay is not handed back.
    if (!game.setup.replay) launcher_exec();
    return game.exit_status;
}
