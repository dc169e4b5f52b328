// The program: start-up, the frame loop until quit, the hand-back.
#include "platform/launcher.hpp"
#include "platform/run_hooks.hpp"
#include "shell/shell.hpp"

int game_main() {
    // One match for the whole run; nothing is released before the hand-back.
    static MatchState state;
    if (!start_up(state)) return 1;
    if (!startup_finished(state)) run_frame_loop(state);
    launcher_exec();
    return 0;
}
