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
#include "sim/step.hpp"
#include "tools/headless/command_line.hpp"

namespace {

// The virtual clock is 32 bits of milliseconds, and the game reads the time
// between two readings as their difference: a frame that costs 2^31 ms or
// more reads as time running backwards, and a run of known length must not
// carry the clock past its last millisecond.
bool clock_stays_in_range(const RunnerSettings& run, std::string& error) {
    if (run.frame_ms == 0 && run.jitter_ms == 0) return true;
    const std::string which = run.jitter_ms == 0 ? "--frame-ms " + std::to_string(run.frame_ms)
                              : run.frame_ms == 0 ? "--jitter " + std::to_string(run.jitter_ms)
                                                  : "--frame-ms " + std::to_string(run.frame_ms) + " with --jitter " +
                                                        std::to_string(run.jitter_ms);
    const uint64_t cost = uint64_t{run.frame_ms} + run.jitter_ms;
    if (cost > INT32_MAX) {
        error = which + ": a frame may cost at most " + std::to_string(INT32_MAX) +
                " ms, or the clock would seem to run backwards";
        return false;
    }
    // Each frame moves the clock on by its cost, and by at least a frame's time.
    const uint64_t per_frame = std::max<uint64_t>(cost, FRAME_MS);
    if (run.frames > 0 && per_frame * static_cast<uint64_t>(run.frames) > UINT32_MAX) {
        error = which + ": " + std::to_string(run.frames) + " frames would carry the clock past " +
                std::to_string(UINT32_MAX) + " ms (at most " + std::to_string(UINT32_MAX / per_frame) +
                " frames at that cost)";
        return false;
    }
    return true;
}

}  // namespace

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
    return clock_stays_in_range(o.run, error);
}

bool open_runner_files(RunnerOptions& o, std::string& error) {
    // What the run reads first: the script, the recording to play, the data
    // folder. Nothing is written before all of it is found good.
    if (!o.input_path.empty() && !read_button_script(o.input_path, o.machine.script, error)) return false;
    if (!o.replay_path.empty()) {
        static Replay replay;
        if (!open_replay(replay, o.replay_path.c_str(), error)) return false;
        o.game.replay = &replay;
    }
    if (!o.data_dir.empty()) {
        struct stat st {};
        const bool found = stat(o.data_dir.c_str(), &st) == 0;
        if (!found || !S_ISDIR(st.st_mode)) {
            error = shown(o.data_dir) + ": " + strerror(found ? ENOTDIR : errno);
            return false;
        }
    }
    // Then the outputs: each must be writable, and none may be an input, a
    // file of the game's or another output.
    const std::vector<RunFile> files = {{"--input", o.input_path}, {"--replay", o.replay_path},
                                        {"--trace", o.trace_path}, {"--record", o.record_path},
                                        {"--dump-audio", o.machine.audio_path}};
    for (const RunFile& output : {files[2], files[3], files[4]}) {
        if (output.path.empty()) continue;
        std::vector<RunFile> others;
        for (const RunFile& f : files)
            if (strcmp(f.option, output.option) != 0) others.push_back(f);
        error = output_refusal(output, others, o.data_dir);
        if (!error.empty()) return false;
    }
    if (!o.dump_dir.empty()) {
        error = output_folder_refusal(o.dump_dir);
        if (!error.empty()) return false;
    }
    // Named from where the runner started, kept after the change to --data;
    // each is made once start-up is done.
    static std::string record, trace;
    record = absolute_path(o.record_path);
    trace = absolute_path(o.trace_path);
    o.game.record_path = record.empty() ? nullptr : record.c_str();
    o.game.record_named = !record.empty();
    o.game.trace_path = trace.empty() ? nullptr : trace.c_str();
    o.run.dump_dir = absolute_path(o.dump_dir);
    o.machine.audio_path = absolute_path(o.machine.audio_path);
    return true;
}
