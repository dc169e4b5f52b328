// The program: start-up, the frame loop until quit, the hand-back.
#include "platform/launcher.hpp"
#include "shell/run_hooks.hpp"
#include "shell/shell.hpp"

int game_main() {
    // One game for the whole run; nothing is released before the hand-back.
    static Game game;
    if (!start_up(game)) return 1;
    if (!startup_finished(game)) run_frame_loop(game);
    launcher_exec();
    return 0;
}
