// Runs tennis-headless on a warm copy of the game's data (pictures and a
// ballistics cache) and reads back its trace.
#pragma once
#include <string>
#include <vector>

#include "support/run_program.hpp"
#include "support/trace_reader.hpp"

struct HeadlessRun {
    ProgramResult result;
    std::vector<Json> trace;
    std::string trace_text;
};

// The data directory shared by this process's runs; built on first use.
const std::string& warm_data_dir();

// Runs with --data on the warm copy and --trace into a temporary file; a
// non-empty script is written to a file and passed with --input.
HeadlessRun run_headless(std::vector<std::string> args, const std::string& script = "");
