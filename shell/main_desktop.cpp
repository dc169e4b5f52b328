// tennis: the game in a window on a desktop.
#include "shell/game_options.hpp"
#include "shell/shell.hpp"

namespace {

const char USAGE[] =
    "usage: tennis [--data DIR]\n"
    "Inchworm Tennis in a window: two players on one keyboard, or one of them\n"
    "against the computer. The README lists the keys; F1 shows them in the game.\n"
    "\n"
    "  --data DIR   the folder with the game's pictures, where it also keeps its\n"
    "               ballistics cache (default: the working directory)\n"
    "  --help       this text\n"
    "  --version    the game's version\n";

}  // namespace

int main(int argc, char** argv) {
    GameOptions options;
    const int status = parse_game_options(argc, argv, "tennis", USAGE, options);
    if (status >= 0) return status;
    if (!enter_data_dir("tennis", options)) return 2;
    return game_main();
}
