// The command line of the game's own programs (the window and the console).
#pragma once
#include <string>

#include "shell/game.hpp"

enum GameOptionSet : unsigned {
    OPTION_DATA = 1,              // --data DIR
    OPTION_RECORD = 2,            // --record FILE
    OPTION_REPLAY = 4,            // --replay FILE
    OPTION_TRACE = 8,             // --trace FILE
};

struct GameOptions {
    std::string data_dir;        // empty: the working directory
    std::string record_path;     // empty: the program's usual place
    std::string replay_path;
    std::string trace_path;
};

// Parses argv, taking the options in `allowed`; -1 when the game should
// start, otherwise the exit status to end with (0 after --help or --version,
// 2 with one line on standard error for anything it does not take).
int parse_game_options(int argc, char** argv, const char* name, const char* usage,
                       unsigned allowed, GameOptions& options);

// Turns the options into the game's setup: opens the recording to play back
// and the trace, settles where the match is recorded (default_record when
// none was named; empty: nowhere) and changes to the data folder. -1 when the
// game can start, otherwise the exit status (with one line on standard error).
int prepare_game(const char* name, const GameOptions& options, const std::string& default_record,
                 GameSetup& setup);
