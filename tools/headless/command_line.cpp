#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "shell/recording.hpp"
#include "tools/headless/command_line.hpp"

bool parse_command_line(const std::vector<std::string>& args, RunnerOptions& o,
                        std::string& error) {
    o.net.paced = false;   // a headless match runs as fast as its link goes, unless asked
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (name == "--help" || name == "-h" || name == "--version") {
            o.asked = name;
            return true;
        }
        if (name == "--trace-events") {
            o.game.trace_events = true;
            continue;
        }
        if (name == "--net-real-time") {
            o.net.paced = true;
            continue;
        }
        const int network = take_network_option(args, i, o.network, error);
        if (network == 2) return false;
        if (network == 1) continue;
        static const char* const known[] = {"--seed",     "--frames",   "--frame-ms",    "--jitter",
                                            "--every",    "--input",    "--trace",       "--dump-frames",
                                            "--data",     "--record",   "--replay",      "--net-wait",
                                            "--spoil-at", "--claim-rules-version", "--dump-audio"};
        if (std::find(std::begin(known), std::end(known), name) == std::end(known)) {
            error = name.rfind("--", 0) == 0 ? "unknown option \"" + shown(name) + "\""
                                            : "unexpected argument \"" + shown(name) + "\"";
            return false;
        }
        if (i + 1 >= args.size()) {
            error = shown(name) + " needs a value";
            return false;
        }
        const std::string& value = args[++i];
        uint32_t n = 0;
        auto number = [&](uint32_t least) {
            if (!parse_u32_decimal(value, n) || n < least) {
                error = name + " needs a whole number" + (least ? " of at least 1" : "") +
                        ", not \"" + shown(value) + "\"";
                return false;
            }
            return true;
        };
        if (name == "--seed") {
            if (!number(0)) return false;
            o.machine.seeded = true;
            o.machine.seed = n;
        } else if (name == "--frames") {
            if (!number(0)) return false;
            o.run.frames = n;
        } else if (name == "--frame-ms") {
            if (!number(0)) return false;
            o.run.frame_ms = n;
        } else if (name == "--jitter") {
            if (!number(0)) return false;
            o.run.jitter_ms = n;
        } else if (name == "--every") {
            if (!number(1)) return false;
            o.run.every = n;
        } else if (name == "--net-wait") {
            if (!number(1)) return false;
            o.net.wait_ms = n;
        } else if (name == "--spoil-at") {
            if (!number(1)) return false;
            o.net.spoil_at = n;
        } else if (name == "--claim-rules-version") {
            if (!number(1)) return false;
            o.net.claimed_rules_version = n;
        } else {
            if (value.empty()) {
                error = name + " needs a path";
                return false;
            }
            (name == "--input"    ? o.input_path
             : name == "--dump-audio" ? o.machine.audio_path
             : name == "--trace"  ? o.trace_path
             : name == "--data"   ? o.data_dir
             : name == "--record" ? o.record_path
             : name == "--replay" ? o.replay_path
                                  : o.dump_dir) = value;
        }
    }
    NetSetup chosen = o.net;
    if (network_setup(o.network, chosen)) {
        // A network match runs on its own timeline, as fast as the link goes.
        const char* clash = !o.replay_path.empty()  ? "--replay"
                            : o.run.frame_ms != 0   ? "--frame-ms"
                            : o.run.jitter_ms != 0  ? "--jitter"
                            : o.network.hosting && !o.network.join.empty() ? "--join"
                                                    : nullptr;
        if (clash) {
            error = std::string(clash) + " has no place in a network match";
            return false;
        }
        chosen.paced = o.net.paced;      // --net-real-time
        chosen.show_predicted = false;
        chosen.scripted = true;
        if (chosen.wait_ms == 0) chosen.wait_ms = 60000;
        o.net = chosen;
        o.game.net = &o.net;
    }
    if (!o.replay_path.empty()) {
        // A replay plays what was recorded: its seed, its buttons, its clock.
        const char* clash = !o.input_path.empty()   ? "--input"
                            : o.machine.seeded      ? "--seed"
                            : o.run.frame_ms != 0   ? "--frame-ms"
                            : o.run.jitter_ms != 0  ? "--jitter"
                            : !o.record_path.empty() ? "--record"
                                                    : nullptr;
        if (clash) {
            error = std::string(clash) + " has no place beside --replay, which plays what was recorded";
            return false;
        }
    }
    return true;
}

bool open_runner_files(RunnerOptions& o, std::string& error) {
    if (!o.input_path.empty()) {
        std::ifstream in(o.input_path, std::ios::binary);
        if (!in) {
            error = shown(o.input_path) + ": " + strerror(errno);
            return false;
        }
        std::ostringstream text;
        text << in.rdbuf();
        std::string why;
        if (!parse_button_script(text.str(), o.machine.script, why)) {
            error = shown(o.input_path) + ": " + why;
            return false;
        }
    }
    if (!o.dump_dir.empty()) {
        if (mkdir(o.dump_dir.c_str(), 0777) != 0 && errno != EEXIST) {
            error = shown(o.dump_dir) + ": " + strerror(errno);
            return false;
        }
        char resolved[PATH_MAX];
        if (!realpath(o.dump_dir.c_str(), resolved)) {
            error = shown(o.dump_dir) + ": " + strerror(errno);
            return false;
        }
        struct stat st {};
        if (stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode)) {
            error = shown(o.dump_dir) + ": not a directory";
            return false;
        }
        o.run.dump_dir = resolved;
    }
    if (!o.replay_path.empty()) {
        static Replay replay;
        if (!open_replay(replay, o.replay_path.c_str(), error)) return false;
        o.game.replay = &replay;
    }
    if (!o.machine.audio_path.empty() && o.machine.audio_path[0] != '/') {
        // Written at the end, after the change to --data.
        char here[PATH_MAX];
        if (getcwd(here, sizeof here)) o.machine.audio_path = std::string(here) + "/" + o.machine.audio_path;
    }
    if (!o.record_path.empty()) {
        // Named from where the runner started, kept after the change to --data.
        static std::string record;
        char here[PATH_MAX];
        record = o.record_path[0] == '/' || !getcwd(here, sizeof here) ? o.record_path
                                                                        : std::string(here) + "/" + o.record_path;
        o.game.record_path = record.c_str();
    }
    if (!o.trace_path.empty()) {
        o.game.trace = fopen(o.trace_path.c_str(), "w");
        if (!o.game.trace) {
            error = shown(o.trace_path) + ": " + strerror(errno);
            return false;
        }
    }
    return true;
}
