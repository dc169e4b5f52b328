// The command line of the game's own programs (the window and the console).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "shell/game.hpp"
#include "shell/net_match.hpp"

enum GameOptionSet : unsigned {
    OPTION_DATA = 1,              // --data DIR
    OPTION_RECORD = 2,            // --record FILE
    OPTION_REPLAY = 4,            // --replay FILE
    OPTION_TRACE = 8,             // --trace FILE
    OPTION_NETWORK = 16,          // --host [PORT], --join HOST[:PORT], --input-delay F
    OPTION_SETTINGS = 32,         // --settings FILE
    OPTION_SCALE = 64,            // --scale N
    OPTION_FULLSCREEN = 128,      // --fullscreen
    OPTION_NO_SOUND = 256,        // --no-sound
};

constexpr int32_t MAX_WINDOW_SCALE = 16;

struct GameOptions {
    std::string data_dir;        // empty: the working directory
    std::string record_path;     // empty: the program's usual place
    std::string replay_path;
    std::string trace_path;
    bool hosting = false;
    std::string join;            // HOST[:PORT]
    uint16_t port = 0;           // of --host, or of --join's HOST:PORT
    int input_delay = 0;
    std::string settings_path;   // empty: the user's settings file
    int32_t scale = 0;           // 0: as the settings say
    bool fullscreen = false;     // true: start fullscreen whatever the settings say
    bool no_sound = false;       // start with the sound muted
};

// Reads the network option at args[i], if it is one (moving i past its
// values) into options: 1 when it was one, 0 when it is not, 2 (with a
// message in error) when its value is wrong. Shared with the headless runner.
int take_network_option(const std::vector<std::string>& args, size_t& i, GameOptions& options,
                        std::string& error);
// The network setup the options ask for (false, with no change, for none);
// a match can not also be played back or recorded by name twice.
bool network_setup(const GameOptions& options, NetSetup& net);

// A file a run reads or writes, named by the user with an option.
struct RunFile {
    const char* option;           // "--input", "--replay", "--trace", "--record"
    std::string path;             // as given (relative to where the program started)
};

// Why the run may not write the file `output` names: its folder is missing
// or cannot be written, it is a folder, it is the same file as one of
// `others` (what the run reads, or its other outputs), or it is one of the
// game's own files in data_dir (empty: the working directory). Empty when
// it may be written; otherwise a message naming it. Nothing is made.
std::string output_refusal(const RunFile& output, const std::vector<RunFile>& others,
                           const std::string& data_dir);
// The same for a folder that outputs are written into (made when missing).
std::string output_folder_refusal(const std::string& folder);
// Whether `name`, relative to the data folder, is a file of the game's there
// (a picture it reads, the ballistics cache and its companions), which no
// output of a run may overwrite.
bool is_game_data_file(const std::string& name);
// A path named relative to where the program was started, kept valid after
// the change to the data folder.
std::string absolute_path(const std::string& path);

// Parses argv, taking the options in `allowed`; -1 when the game should
// start, otherwise the exit status to end with (0 after --help or --version,
// 2 with one line on standard error for anything it does not take).
int parse_game_options(int argc, char** argv, const char* name, const char* usage,
                       unsigned allowed, GameOptions& options);

// Turns the options into the game's setup: opens the recording to play back,
// checks the data folder, then the outputs (none may overwrite an input or a
// file of the game's), settles where the match is recorded (default_record
// when none was named; empty: nowhere) and where the trace goes (made once
// start-up is done), and changes to the data folder. -1 when the game can
// start, otherwise the exit status (with one line on standard error).
int prepare_game(const char* name, const GameOptions& options, const std::string& default_record,
                 GameSetup& setup);
