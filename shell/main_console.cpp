// tennis-console: the game on the handheld console, started by its menu
// launcher and handing the console back to it on quit.
#include "shell/game_options.hpp"
#include "shell/shell.hpp"

namespace {

const char USAGE[] =
    "usage: tennis-console [--data DIR]\n"
    "Inchworm Tennis on the console: reads the pad from /dev/GPIO, draws on\n"
    "/dev/fb0 and, on quit, starts the console's menu launcher again.\n"
    "\n"
    "  --data DIR   the folder with the game's pictures, where it also keeps its\n"
    "               ballistics cache (default: the working directory)\n"
    "  --help       this text\n"
    "  --version    the game's version\n";

}  // namespace

int main(int argc, char** argv) {
    GameOptions options;
    const int status = parse_game_options(argc, argv, "tennis-console", USAGE, options);
    if (status >= 0) return status;
    if (!enter_data_dir("tennis-console", options)) return 2;
    return game_main();
}
