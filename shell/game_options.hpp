// The command line of the game's own programs (the window and the console).
#pragma once
#include <string>

struct GameOptions {
    std::string data_dir;        // empty: the working directory
};

// Parses argv; -1 when the game should start, otherwise the exit status to
// end with (0 after --help or --version, 2 with one line on standard error
// for anything it does not know).
int parse_game_options(int argc, char** argv, const char* name, const char* usage,
                       GameOptions& options);

// Changes to the data folder, if one was given; false with one line on
// standard error when it cannot.
bool enter_data_dir(const char* name, const GameOptions& options);
