// The headless runner's command line and button script.
#pragma once
#include <string>
#include <vector>

#include "platform/headless.hpp"
#include "shell/program_info.hpp"
#include "shell/game.hpp"
#include "shell/game_options.hpp"
#include "tools/headless/runner.hpp"

struct RunnerOptions {
    HeadlessMachine machine;
    RunnerSettings run;
    GameSetup game;               // the trace, the recording to make or to play
    std::string record_path, replay_path;
    GameOptions network;          // --host, --join, --input-delay
    NetSetup net;
    std::string input_path, trace_path, dump_dir, data_dir;
    std::string asked;            // "--help" or "--version": answer that and stop
};


// A button script larger than this is refused rather than read into memory;
// it holds over four hours of a change on every frame.
constexpr size_t SCRIPT_MAX_BYTES = size_t{16} << 20;

// A plain decimal number of at most 32 bits.
bool parse_u32_decimal(const std::string& token, uint32_t& out);

// Parses the script text; on a fault returns false with a message that names
// the line.
bool parse_button_script(const std::string& text, std::vector<ScriptLine>& lines,
                         std::string& error);

// Reads and parses a script file: a regular file of at most max_bytes
// (opened so that a FIFO or a device cannot make it wait); false with a
// message that names the file.
bool read_button_script(const std::string& path, std::vector<ScriptLine>& lines, std::string& error,
                        size_t max_bytes = SCRIPT_MAX_BYTES);

// Parses the arguments (argv[0] excluded); false with a one-line message.
bool parse_command_line(const std::vector<std::string>& args, RunnerOptions& options,
                        std::string& error);

// Reads the script and the recording to play and checks the data folder,
// then checks the outputs (the trace, the recording, the dump folder): none
// may be an input or a file of the game's, and each must be writable. The
// outputs themselves are made once start-up is done. All paths are relative
// to the folder the runner started in; false with a message.
bool open_runner_files(RunnerOptions& options, std::string& error);
