#include "shell/game_options.hpp"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/network.hpp"
#include "shell/net_match.hpp"
#include "shell/program_info.hpp"
#include "shell/recording.hpp"

namespace {

enum class Takes { path, number, nothing };

struct OptionName {
    const char* name;
    GameOptionSet bit;
    Takes takes;
    std::string GameOptions::*path;
    bool GameOptions::*flag = nullptr;
};

constexpr OptionName OPTIONS[] = {
    {"--data", OPTION_DATA, Takes::path, &GameOptions::data_dir},
    {"--record", OPTION_RECORD, Takes::path, &GameOptions::record_path},
    {"--replay", OPTION_REPLAY, Takes::path, &GameOptions::replay_path},
    {"--trace", OPTION_TRACE, Takes::path, &GameOptions::trace_path},
    {"--settings", OPTION_SETTINGS, Takes::path, &GameOptions::settings_path},
    {"--scale", OPTION_SCALE, Takes::number, nullptr},
    {"--fullscreen", OPTION_FULLSCREEN, Takes::nothing, nullptr, &GameOptions::fullscreen},
    {"--no-sound", OPTION_NO_SOUND, Takes::nothing, nullptr, &GameOptions::no_sound},
};

// A whole number from 1 to MAX_WINDOW_SCALE, nothing else.
bool window_scale(const std::string& s, int32_t& scale) {
    int32_t n = 0;
    const char* end = s.data() + s.size();
    const auto [at, ec] = std::from_chars(s.data(), end, n);
    if (ec != std::errc{} || at != end || n < 1 || n > MAX_WINDOW_SCALE) return false;
    scale = n;
    return true;
}

// A path named relative to where the program was started, kept valid after
// the change to the data folder.
std::string absolute(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here)) return path;
    return std::string(here) + "/" + path;
}

bool all_digits(const char* text) {
    if (!*text) return false;
    for (const char* c = text; *c; ++c)
        if (*c < '0' || *c > '9') return false;
    return true;
}

bool port_number(const char* text, uint16_t& port) {
    if (!all_digits(text) || strlen(text) > 5) return false;
    const long v = strtol(text, nullptr, 10);
    if (v < 1 || v > 65535) return false;
    port = static_cast<uint16_t>(v);
    return true;
}

}  // namespace

int take_network_option(const std::vector<std::string>& args, size_t& i, GameOptions& o,
                        std::string& error) {
    const std::string& arg = args[i];
    if (arg == "--host") {
        o.hosting = true;
        o.port = NET_DEFAULT_PORT;
        // The port is optional: a number right after is it.
        if (i + 1 < args.size() && all_digits(args[i + 1].c_str())) {
            if (!port_number(args[++i].c_str(), o.port)) {
                error = "--host needs a port from 1 to 65535, not \"" + shown(args[i]) + "\"";
                return 2;
            }
        }
        return 1;
    }
    if (arg == "--join") {
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            error = "--join needs HOST or HOST:PORT";
            return 2;
        }
        o.join = args[++i];
        o.port = NET_DEFAULT_PORT;
        const size_t colon = o.join.rfind(':');
        if (colon != std::string::npos) {
            if (colon == 0 || !port_number(o.join.c_str() + colon + 1, o.port)) {
                error = "--join needs HOST or HOST:PORT, not \"" + shown(o.join) + "\"";
                return 2;
            }
            o.join.resize(colon);
        }
        return 1;
    }
    if (arg == "--input-delay") {
        if (i + 1 >= args.size() || args[i + 1].size() != 1 || !all_digits(args[i + 1].c_str()) ||
            args[i + 1][0] - '0' > NET_MAX_INPUT_DELAY) {
            error = "--input-delay needs a number of frames from 0 to " + std::to_string(NET_MAX_INPUT_DELAY);
            return 2;
        }
        o.input_delay = args[++i][0] - '0';
        return 1;
    }
    return 0;
}

bool network_setup(const GameOptions& o, NetSetup& net) {
    if (!o.hosting && o.join.empty()) return false;
    net.hosting = o.hosting;
    net.host = o.join;
    net.port = o.port;
    net.input_delay = o.input_delay;
    return true;
}

int parse_game_options(int argc, char** argv, const char* name, const char* usage,
                       unsigned allowed, GameOptions& o) {
    const std::vector<std::string> args(argv, argv + argc);
    for (size_t i = 1; i < args.size(); ++i) {
        if (answered_help_or_version(argv[i], name, usage)) return 0;
        const std::string arg = argv[i];
        if (allowed & OPTION_NETWORK) {
            std::string error;
            const int taken = take_network_option(args, i, o, error);
            if (taken == 2) {
                fprintf(stderr, "%s: %s\n", name, error.c_str());
                return 2;
            }
            if (taken == 1) continue;
        }
        const OptionName* found = nullptr;
        for (const OptionName& option : OPTIONS)
            if ((allowed & option.bit) && arg == option.name) found = &option;
        if (!found) {
            fprintf(stderr, "%s: unknown option \"%s\" (see %s --help)\n", name, shown(arg).c_str(), name);
            return 2;
        }
        if (found->takes == Takes::nothing) {
            o.*(found->flag) = true;
            continue;
        }
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            fprintf(stderr, "%s: %s needs %s\n", name, found->name,
                    found->takes == Takes::path ? "a path" : "a number");
            return 2;
        }
        const std::string value = args[++i];
        if (found->takes == Takes::number) {
            if (!window_scale(value, o.scale)) {
                fprintf(stderr, "%s: %s \"%s\": expected a whole number from 1 to %d\n", name,
                        found->name, shown(value).c_str(), static_cast<int>(MAX_WINDOW_SCALE));
                return 2;
            }
            continue;
        }
        o.*(found->path) = value;
    }
    if (!o.replay_path.empty() && !o.record_path.empty()) {
        fprintf(stderr, "%s: a replay is not recorded again: give --replay or --record, not both\n", name);
        return 2;
    }
    if (o.hosting && !o.join.empty()) {
        fprintf(stderr, "%s: a game either hosts or joins: give --host or --join, not both\n", name);
        return 2;
    }
    if ((o.hosting || !o.join.empty()) && !o.replay_path.empty()) {
        fprintf(stderr, "%s: a replay plays alone: --replay has no place beside --host or --join\n", name);
        return 2;
    }
    return -1;
}

int prepare_game(const char* name, const GameOptions& o, const std::string& default_record,
                 GameSetup& setup) {
    setup.program = name;
    setup.start_muted = o.no_sound;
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
