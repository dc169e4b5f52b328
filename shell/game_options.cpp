/*
 * Turns a program's command line into a GameSetup in two stages. parse_game_options walks the
 * words once, offering each first to the network options and then to a table, and refuses
 * combinations that exclude each other. prepare_game then opens the replay, checks the data folder
 * and the named outputs, and changes directory last. That order matters because the user's paths
 * are relative to the starting directory, so they must be opened, compared or made absolute before
 * the change. Outputs are compared with inputs and game files by real path and inode, not by
 * spelling. In both stages -1 means carry on, and anything else is the exit status.
 */
#include "shell/game_options.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "platform/network.hpp"
#include "shell/ballistics_cache.hpp"
#include "shell/effects.hpp"
#include "shell/net_match.hpp"
#include "shell/pictures.hpp"
#include "shell/program_info.hpp"
#include "shell/recording.hpp"
#include "shell/shell.hpp"

namespace {

enum class Takes { path, number, nothing };

// One row of the option table: path or flag points at the GameOptions field that
// parse_game_options sets. A number row has neither, because its value goes through window_scale
// into scale; a second number option would need its own handling there.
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
    // from_chars takes no leading space or plus sign and stops at the first character that does
    // not fit, so "4x" fails the at != end test and an overflow fails through ec. "-1" parses but
    // is below 1. scale changes only on success.
    int32_t n = 0;
    const char* end = s.data() + s.size();
    const auto [at, ec] = std::from_chars(s.data(), end, n);
    if (ec != std::errc{} || at != end || n < 1 || n > MAX_WINDOW_SCALE) return false;
    scale = n;
    return true;
}

// What a file is, whatever the path that names it: its real path (that of
// its folder, for a file still to be made) and, when it is there, its device
// and inode (a second name of the same file has the same).
struct Identity {
    std::string real;
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
};

// Purely textual: "out/a.jsonl" gives "out", "a.jsonl" gives "." and "/a.jsonl" gives "/", so the
// result is never empty and can go straight to stat or realpath.
std::string folder_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// On failure errno is still that of the last realpath, which output_refusal puts in its message.
bool identify(const std::string& path, Identity& id) {
    char real[PATH_MAX];
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && realpath(path.c_str(), real)) {
        id.real = real;
        id.exists = true;
        id.dev = st.st_dev;
        id.ino = st.st_ino;
        return true;
    }
    // realpath needs the file to exist, so for a new one the folder is resolved and the name put
    // back. real[1] is the terminator only when the folder is "/", which already ends in a slash:
    // "/" and "a" give "/a", "/tmp" and "a" give "/tmp/a".
    if (!realpath(folder_of(path).c_str(), real)) return false;
    id.real = std::string(real) + (real[1] ? "/" : "") + base_of(path);
    return true;
}

const char* what_is(const char* option) {
    const std::string o = option;
    return o == "--input" ? "the button script" : o == "--replay" ? "the recording to play" : "a file of the run";
}

// Whether a new file could be made in path's folder, or path written: the
// system's reason when not.
const char* cannot_write(const std::string& path, bool folder) {
    // The text returned is strerror's own and a later call may replace it, so callers copy it into
    // a string at once. Null means it can be written.
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        if (!folder && S_ISDIR(st.st_mode)) return strerror(EISDIR);
        if (folder && !S_ISDIR(st.st_mode)) return strerror(ENOTDIR);
        return access(path.c_str(), folder ? W_OK | X_OK : W_OK) == 0 ? nullptr : strerror(errno);
    }
    // Only a missing file leads on to its folder; other errors, such as a folder on the way that
    // may not be searched, are the answer themselves. Making an entry in a folder takes both write
    // and search permission, hence W_OK | X_OK.
    if (errno != ENOENT) return strerror(errno);
    const std::string parent = folder_of(path);
    if (stat(parent.c_str(), &st) != 0) return strerror(errno);
    if (!S_ISDIR(st.st_mode)) return strerror(ENOTDIR);
    return access(parent.c_str(), W_OK | X_OK) == 0 ? nullptr : strerror(errno);
}

// Empty text is not a number, which is how "box:" with nothing after the colon comes to be refused
// by --join.
bool all_digits(const char* text) {
    if (!*text) return false;
    for (const char* c = text; *c; ++c)
        if (*c < '0' || *c > '9') return false;
    return true;
}

// At most five digits keeps strtol far from overflow; "99999" gets that far and fails the range,
// while "00080" is accepted as 80. port is left alone on failure.
bool port_number(const char* text, uint16_t& port) {
    if (!all_digits(text) || strlen(text) > 5) return false;
    const long v = strtol(text, nullptr, 10);
    if (v < 1 || v > 65535) return false;
    port = static_cast<uint16_t>(v);
    return true;
}

}  // namespace

// rfind with position 0 is a prefix test, so each name that starts with LUT_FILE_NAME counts,
// whatever its ending. The other names must match exactly.
bool is_game_data_file(const std::string& name) {
    // The pictures start-up reads, the sound effects, and the ballistics
    // cache with its checksum and the temporary files the two are written
    // through.
    if (name.rfind(LUT_FILE_NAME, 0) == 0) return true;
    for (const auto& files : {std::span<const char* const>(SCREEN_PICTURES), std::span<const char* const>(SCORE_PICTURES),
                              std::span<const char* const>(DIGIT_PICTURES), std::span<const char* const>(EFFECT_FILES)})
        for (const char* file : files)
            if (name == file) return true;
    return false;
}

// An empty path stays empty, since prepare_game reads that as no output. Call it before the change
// of directory; afterwards getcwd would give the wrong base.
std::string absolute_path(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here)) return path;
    return std::string(here) + "/" + path;
}

std::string output_refusal(const RunFile& output, const std::vector<RunFile>& others,
                           const std::string& data_dir) {
    const std::string name = shown(output.path);
    if (const char* why = cannot_write(output.path, false)) return name + ": " + why;
    Identity id;
    if (!identify(output.path, id)) return name + ": " + strerror(errno);
    for (const RunFile& other : others) {
        Identity that;
        // A path that is not set, or whose folder cannot be resolved, has nothing to compare and
        // is passed over.
        if (other.path.empty() || !identify(other.path, that)) continue;
        // The real paths catch different spellings and symbolic links, even for a file not made
        // yet: "x/../a" and "a" agree when x is a plain folder. Device and inode catch hard links,
        // whose real paths differ, and mean something only when both files exist.
        const bool same = id.real == that.real || (id.exists && that.exists && id.dev == that.dev && id.ino == that.ino);
        if (!same) continue;
        const bool output_too = strcmp(other.option, "--trace") == 0 || strcmp(other.option, "--record") == 0 ||
                                strcmp(other.option, "--dump-audio") == 0;
        if (output_too)
            return std::string(output.option) + " " + name + " is the same file as " + other.option + " " +
                   shown(other.path);
        return std::string(output.option) + " " + name + " is " + what_is(other.option) + " (" + other.option +
               " " + shown(other.path) + "); it would be overwritten";
    }
    char data[PATH_MAX];
    if (realpath(data_dir.empty() ? "." : data_dir.c_str(), data)) {
        // The closing slash keeps a sibling from matching: with the data in "/srv/tennis", the
        // file "/srv/tennis2/a" does not start with "/srv/tennis/". What follows the prefix is the
        // name is_game_data_file expects.
        const std::string folder = std::string(data) + (data[1] ? "/" : "");
        if (id.real.compare(0, folder.size(), folder) == 0 && is_game_data_file(id.real.substr(folder.size())))
            return std::string(output.option) + " " + name + " is the game's own \"" + id.real.substr(folder.size()) +
                   "\" in its data folder " + shown(data) + "; it would be overwritten";
    }
    return "";
}

// Only the last folder of the path may be missing: for "a/b" without "a", the look at the parent
// fails and its reason is returned.
std::string output_folder_refusal(const std::string& folder) {
    if (const char* why = cannot_write(folder, true)) return shown(folder) + ": " + why;
    return "";
}

// When an option is taken, i is left on the last word used, not past it, because the caller's loop
// adds one more.
int take_network_option(const std::vector<std::string>& args, size_t& i, GameOptions& o,
                        std::string& error) {
    const std::string& arg = args[i];
    if (arg == "--host") {
        o.hosting = true;
        o.port = NET_DEFAULT_PORT;
        // The port is optional: a number right after is it.
        if (i + 1 < args.size() && all_digits(args[i + 1].c_str())) {
            // A word of digits is taken as the port even when it is out of range, so "--host
            // 70000" is an error, while in "--host --trace" the second word is left for the next
            // round.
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
            // The port is read while join still holds the whole text, and only then is join cut:
            // "box:4000" becomes host "box" and port 4000. Without a colon the default port
            // stands.
            if (colon == 0 || !port_number(o.join.c_str() + colon + 1, o.port)) {
                error = "--join needs HOST or HOST:PORT, not \"" + shown(o.join) + "\"";
                return 2;
            }
            o.join.resize(colon);
        }
        return 1;
    }
    if (arg == "--input-delay") {
        // Exactly one digit is accepted, so its distance from '0' is the whole value, and "10" or
        // "03" is refused by length.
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

// An input delay alone does not make a network match; it takes --host or --join.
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
        // Help and version are answered when the walk reaches them, so a wrong option earlier on
        // the line is reported instead.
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
        // An option outside allowed is not found here, so a program reports it as unknown even
        // though the table has it.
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
        // A path option given twice keeps the later value.
        o.*(found->path) = value;
    }
    // Conflicts are looked for after the whole line is read, so the order of the options makes no
    // difference.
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
    // What the run reads comes first: nothing is written before all of it is found good.
    if (!o.replay_path.empty()) {
        // Static, like the two strings below, because setup keeps only pointers to them and they
        // must outlive this call. A second call would reuse the same storage.
        static Replay replay;
        std::string error;
        if (!open_replay(replay, o.replay_path.c_str(), error)) {
            fprintf(stderr, "%s: %s\n", name, error.c_str());
            return 2;
        }
        setup.replay = &replay;
    }
    if (!o.data_dir.empty()) {
        struct stat data {};
        // stat sets errno only when it fails; a path that is found but is no folder needs ENOTDIR
        // given by hand.
        const bool found = stat(o.data_dir.c_str(), &data) == 0;
        if (!found || !S_ISDIR(data.st_mode)) {
            fprintf(stderr, "%s: %s: %s\n", name, shown(o.data_dir).c_str(), strerror(found ? ENOTDIR : errno));
            return 2;
        }
    }
    static std::string record, trace;
    // A named recording comes first; a replay without one records nothing, and otherwise the
    // caller's default is used.
    record = !o.record_path.empty() ? absolute_path(o.record_path) : setup.replay ? "" : default_record;
    const std::vector<RunFile> files = {{"--replay", o.replay_path}, {"--record", record}, {"--trace", o.trace_path}};
    // Only outputs the user named are checked, but files also holds the default recording, so a
    // --trace aimed at it is still refused. Each is compared with the others and not with itself.
    for (const RunFile& output : {RunFile{"--trace", o.trace_path}, RunFile{"--record", o.record_path}}) {
        if (output.path.empty()) continue;
        std::vector<RunFile> others;
        for (const RunFile& f : files)
            if (strcmp(f.option, output.option) != 0) others.push_back(f);
        const std::string refusal = output_refusal(output, others, o.data_dir);
        if (!refusal.empty()) {
            fprintf(stderr, "%s: %s\n", name, refusal.c_str());
            return 2;
        }
    }
    setup.record_path = record.empty() ? nullptr : record.c_str();
    setup.record_named = !o.record_path.empty();
    // Made absolute now because the trace is opened after start-up, when the working directory is
    // already the data folder.
    trace = absolute_path(o.trace_path);
    setup.trace_path = trace.empty() ? nullptr : trace.c_str();
    if (!o.data_dir.empty() && chdir(o.data_dir.c_str()) != 0) {
        fprintf(stderr, "%s: %s: %s\n", name, shown(o.data_dir).c_str(), strerror(errno));
        return 2;
    }
    return -1;
}
