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


// A plain decimal number of at most 32 bits.
bool parse_u32_decimal(const std::string& token, uint32_t& out);

// Parses the script text; on a fault returns false with a message that names
// the line.
bool parse_button_script(const std::string& text, std::vector<ScriptLine>& lines,
                         std::string& error);

// Parses the arguments (argv[0] excluded); false with a one-line message.
bool parse_command_line(const std::vector<std::string>& args, RunnerOptions& options,
                        std::string& error);

// Reads the script, opens the trace and prepares the dump directory, all
// relative to the directory the runner started in; false with a message.
bool open_runner_files(RunnerOptions& options, std::string& error);
