// tennis-console: the game on the handheld console, started by its menu
// launcher and handing the console back to it on quit.
#include <unistd.h>

#include <climits>
#include <string>

#include "shell/game_options.hpp"
#include "shell/shell.hpp"

namespace {

const char USAGE[] =
    "usage: tennis-console [--data DIR] [--record FILE] [--no-sound]\n"
    "Inchworm Tennis on the console: reads the pad from /dev/GPIO, draws on\n"
    "/dev/fb0 and, on quit, starts the console's menu launcher again. Every match\n"
    "is recorded: without --record, the last one is kept as last-match.replay\n"
    "beside the program.\n"
    "\n"
    "  --data DIR      the folder with the game's pictures, where it also keeps its\n"
    "                  ballistics cache (default: the working directory)\n"
    "  --record FILE   record the match in FILE\n"
    "  --no-sound      start with the sound muted (the volume buttons turn it\n"
    "                  down and up)\n"
    "  --help          this text\n"
    "  --version       the game's version\n";

// Beside the program, wherever the console keeps it.
std::string last_match_path() {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "last-match.replay";
    std::string dir(self, static_cast<size_t>(n));
    dir.resize(dir.rfind('/') + 1);
    return dir + "last-match.replay";
}

}  // namespace

int main(int argc, char** argv) {
    GameOptions options;
    int status = parse_game_options(argc, argv, "tennis-console", USAGE,
                                    OPTION_DATA | OPTION_RECORD | OPTION_NO_SOUND, options);
    if (status >= 0) return status;
    GameSetup setup;
    status = prepare_game("tennis-console", options, options.record_path.empty() ? last_match_path() : "",
                          setup);
    if (status >= 0) return status;
    // A pulled plug or a flat battery loses at most the last second.
    setup.record_sync = true;
    return game_main(setup);
}
