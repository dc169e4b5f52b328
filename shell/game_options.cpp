#include "shell/game_options.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "shell/program_info.hpp"

int parse_game_options(int argc, char** argv, const char* name, const char* usage,
                       GameOptions& o) {
    for (int i = 1; i < argc; ++i) {
        if (answered_help_or_version(argv[i], name, usage)) return 0;
        const std::string arg = argv[i];
        if (arg == "--data") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                fprintf(stderr, "%s: --data needs a path\n", name);
                return 2;
            }
            o.data_dir = argv[++i];
        } else {
            fprintf(stderr, "%s: unknown option \"%s\" (see %s --help)\n", name, shown(arg).c_str(), name);
            return 2;
        }
    }
    return -1;
}

bool enter_data_dir(const char* name, const GameOptions& o) {
    if (o.data_dir.empty() || chdir(o.data_dir.c_str()) == 0) return true;
    fprintf(stderr, "%s: %s: %s\n", name, shown(o.data_dir).c_str(), strerror(errno));
    return false;
}
