// tennis: the game in a window on a desktop.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/game_options.hpp"
#include "shell/program_info.hpp"
#include "shell/shell.hpp"

namespace {

const char USAGE[] =
    "usage: tennis [--data DIR] [--record FILE | --replay FILE] [--trace FILE]\n"
    "              [--host [PORT] | --join HOST[:PORT]] [--input-delay F]\n"
    "Inchworm Tennis in a window: two players on one keyboard, or one of them\n"
    "against the computer. The README lists the keys; F1 shows them in the game.\n"
    "Every match is recorded: without --record, the last one is kept as\n"
    "last-match.replay in $XDG_DATA_HOME/inchworm-tennis (~/.local/share/...).\n"
    "\n"
    "  --data DIR      the folder with the game's pictures, where it also keeps its\n"
    "                  ballistics cache (default: the working directory)\n"
    "  --record FILE   record the match in FILE\n"
    "  --replay FILE   play a recorded match at its pace: Space pauses and goes\n"
    "                  on, Right plays four times as fast while held, Esc ends\n"
    "  --trace FILE    JSON Lines: the state after start-up, then one line a frame\n"
    "  --host [PORT]   play against another machine: wait for it to join on PORT\n"
    "                  (default 24642); this machine plays player 1\n"
    "  --join HOST[:PORT]  join a game hosted on HOST; this machine plays player 2\n"
    "  --input-delay F hold back this machine's presses by F frames (0 to 4, default\n"
    "                  0): fewer replays of frames on a slow link, a later response\n"
    "  --help          this text\n"
    "  --version       the game's version\n";

// Makes each folder of path that is missing; false when one cannot be made.
bool make_folders(const std::string& path) {
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// Where the last match is kept: the user's data folder, as the desktop's
// conventions name it. Empty (and said once) when there is none to be had.
std::string last_match_path() {
    std::string base;
    if (const char* xdg = getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') base = xdg;
    else if (const char* home = getenv("HOME"); home && home[0] == '/') base = std::string(home) + "/.local/share";
    if (base.empty()) {
        fputs("tennis: no home folder (HOME) to keep the last match in; it is not recorded\n", stderr);
        return "";
    }
    const std::string dir = base + "/inchworm-tennis";
    if (!make_folders(dir)) {
        fprintf(stderr, "tennis: %s: %s; the match is not recorded\n", shown(dir).c_str(), strerror(errno));
        return "";
    }
    return dir + "/last-match.replay";
}

}  // namespace

int main(int argc, char** argv) {
    GameOptions options;
    int status = parse_game_options(argc, argv, "tennis", USAGE,
                                    OPTION_DATA | OPTION_RECORD | OPTION_REPLAY | OPTION_TRACE | OPTION_NETWORK,
                                    options);
    if (status >= 0) return status;
    GameSetup setup;
    static NetSetup net;
    if (network_setup(options, net)) setup.net = &net;
    const bool needs_default = options.record_path.empty() && options.replay_path.empty();
    status = prepare_game("tennis", options, needs_default ? last_match_path() : "", setup);
    if (status >= 0) return status;
    setup.replay_paced = true;
    setup.record_sync = true;
    return game_main(setup);
}
