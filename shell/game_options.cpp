#include "shell/game_options.hpp"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "shell/program_info.hpp"
#include "shell/recording.hpp"

namespace {

struct OptionName {
    const char* name;
    GameOptionSet bit;
    std::string GameOptions::*field;
};

constexpr OptionName OPTIONS[] = {
    {"--data", OPTION_DATA, &GameOptions::data_dir},
    {"--record", OPTION_RECORD, &GameOptions::record_path},
    {"--replay", OPTION_REPLAY, &GameOptions::replay_path},
    {"--trace", OPTION_TRACE, &GameOptions::trace_path},
};

// A path named relative to where the program was started, kept valid after
// the change to the data folder.
std::string absolute(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here)) return path;
    return std::string(here) + "/" + path;
}

}  // namespace

int parse_game_options(int argc, char** argv, const char* name, const char* usage,
                       unsigned allowed, GameOptions& o) {
    for (int i = 1; i < argc; ++i) {
        if (answered_help_or_version(argv[i], name, usage)) return 0;
        const std::string arg = argv[i];
        const OptionName* found = nullptr;
        for (const OptionName& option : OPTIONS)
            if ((allowed & option.bit) && arg == option.name) found = &option;
        if (!found) {
            fprintf(stderr, "%s: unknown option \"%s\" (see %s --help)\n", name, shown(arg).c_str(), name);
            return 2;
        }
        if (i + 1 >= argc || argv[i + 1][0] == '\0') {
            fprintf(stderr, "%s: %s needs a path\n", name, found->name);
            return 2;
        }
        o.*(found->field) = argv[++i];
    }
    if (!o.replay_path.empty() && !o.record_path.empty()) {
        fprintf(stderr, "%s: a replay is not recorded again: give --replay or --record, not both\n", name);
        return 2;
    }
    return -1;
}

int prepare_game(const char* name, const GameOptions& o, const std::string& default_record,
                 GameSetup& setup) {
    setup.program = name;
    if (!o.replay_path.empty()) {
        static Replay replay;
        std::string error;
        if (!open_replay(replay, o.replay_path.c_str(), error)) {
            fprintf(stderr, "%s: %s\n", name, error.c_str());
            return 2;
        }
        setup.replay = &replay;
    }
    if (!o.trace_path.empty()) {
        setup.trace = fopen(o.trace_path.c_str(), "w");
        if (!setup.trace) {
            fprintf(stderr, "%s: %s: %s\n", name, shown(o.trace_path).c_str(), strerror(errno));
            return 2;
        }
    }
    static std::string record;
    record = !o.record_path.empty() ? absolute(o.record_path) : setup.replay ? "" : default_record;
    setup.record_path = record.empty() ? nullptr : record.c_str();
    if (!o.data_dir.empty() && chdir(o.data_dir.c_str()) != 0) {
        fprintf(stderr, "%s: %s: %s\n", name, shown(o.data_dir).c_str(), strerror(errno));
        return 2;
    }
    return -1;
}
