// tennis-headless: the game on a virtual clock with scripted buttons, for
// exact replays, traces and frame dumps.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "shell/shell.hpp"
#include "tools/headless/command_line.hpp"

int main(int argc, char** argv) {
    RunnerOptions options;
    std::string error;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!parse_command_line(args, options, error) || !open_runner_files(options, error)) {
        fprintf(stderr, "tennis-headless: %s\n", error.c_str());
        return 2;
    }
    if (!options.data_dir.empty() && chdir(options.data_dir.c_str()) != 0) {
        fprintf(stderr, "tennis-headless: %s: %s\n", options.data_dir.c_str(), strerror(errno));
        return 2;
    }
    headless = options.settings;
    int status = game_main();
    if (headless.trace) fclose(headless.trace);
    return status;
}
