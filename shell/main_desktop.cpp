// tennis: the game in a window on a desktop.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/desktop.hpp"
#include "platform/output_file.hpp"
#include "shell/game_options.hpp"
#include "shell/program_info.hpp"
#include "shell/settings.hpp"
#include "shell/shell.hpp"

namespace {

const char USAGE[] =
    "usage: tennis [--data DIR] [--settings FILE] [--scale N] [--fullscreen] [--no-sound]\n"
    "              [--record FILE | --replay FILE] [--trace FILE]\n"
    "              [--host [PORT] | --join HOST[:PORT]] [--input-delay F]\n"
    "Inchworm Tennis in a window: two players on one keyboard, or one of them\n"
    "against the computer. The README lists the keys; F1 shows them in the game,\n"
    "and the settings file binds others. F11 or Alt+Enter switch fullscreen.\n"
    "Every match is recorded: without --record, the last one is kept as\n"
    "last-match.replay in $XDG_DATA_HOME/inchworm-tennis (~/.local/share/...).\n"
    "\n"
    "  --data DIR       the folder with the game's pictures (default: then\n"
    "                   $INCHWORM_TENNIS_DATA, the installed share folder, the\n"
    "                   build's data folder beside the program); the ballistics\n"
    "                   cache is kept there when it may be written, otherwise in\n"
    "                   $XDG_CACHE_HOME/inchworm-tennis (~/.cache/...)\n"
    "  --settings FILE  the settings to use instead of the user's,\n"
    "                   $XDG_CONFIG_HOME/inchworm-tennis/settings (~/.config/...);\n"
    "                   a missing file is written with the defaults\n"
    "  --scale N        open the window at N times 320 x 240 (1 to 16)\n"
    "  --fullscreen     start fullscreen\n"
    "  --no-sound       start with the sound muted (M mutes and unmutes, - and =\n"
    "                   turn it down and up)\n"
    "  --record FILE    record the match in FILE\n"
    "  --replay FILE    play a recorded match at its pace: Space pauses and goes\n"
    "                   on, Right plays four times as fast while held, Esc ends\n"
    "  --trace FILE     JSON Lines: the state after start-up, then one line a frame\n"
    "  --host [PORT]    play against another machine: wait for it to join on PORT\n"
    "                   (default 24642); this machine plays player 1\n"
    "  --join HOST[:PORT]  join a game hosted on HOST; this machine plays player 2\n"
    "  --input-delay F  hold back this machine's presses by F frames (0 to 4, default\n"
    "                   0): fewer replays of frames on a slow link, a later response\n"
    "  --help           this text\n"
    "  --version        the game's version\n";

constexpr const char* GAME_FOLDER = "inchworm-tennis";

// Makes each folder of path that is missing; false when one cannot be made.
bool make_folders(const std::string& path) {
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// The user's folder of one kind, as the desktop's conventions name it: the
// variable when it holds an absolute path, otherwise the folder under the
// home folder. Empty when there is neither.
std::string user_folder(const char* variable, const char* under_home) {
    if (const char* xdg = getenv(variable); xdg && xdg[0] == '/') return xdg;
    if (const char* home = getenv("HOME"); home && home[0] == '/') return std::string(home) + "/" + under_home;
    return "";
}

// The game's own folder of one kind, made if it is missing; empty (and said
// once, with what follows from it) when it cannot be had.
std::string game_folder(const char* variable, const char* under_home, const char* otherwise) {
    const std::string base = user_folder(variable, under_home);
    if (base.empty()) {
        fprintf(stderr, "tennis: no home folder (HOME, %s); %s\n", variable, otherwise);
        return "";
    }
    const std::string dir = base + "/" + GAME_FOLDER;
    if (!make_folders(dir)) {
        fprintf(stderr, "tennis: %s: %s; %s\n", shown(dir).c_str(), strerror(errno), otherwise);
        return "";
    }
    return dir;
}

// Where the last match is kept: the user's data folder.
std::string last_match_path() {
    const std::string dir = game_folder("XDG_DATA_HOME", ".local/share", "the match is not recorded");
    return dir.empty() ? "" : dir + "/last-match.replay";
}

std::string canonical(const std::string& path) {
    char real[PATH_MAX];
    return realpath(path.c_str(), real) ? std::string(real) : path;
}

bool holds_pictures(const std::string& dir) { return access((dir + "/splash.png").c_str(), R_OK) == 0; }

struct DataFolder {
    std::string path;             // empty: none found
    bool installed = false;       // the installed share folder, never written to
};

// The pictures' folder: --data, $INCHWORM_TENNIS_DATA, the share folder of
// an installed game, the build's data folder beside the program. The last
// two are found from where the program is, so an installed tree may be moved.
DataFolder find_data_folder(const GameOptions& o, std::vector<std::string>& looked) {
    if (!o.data_dir.empty()) return DataFolder{o.data_dir, false};
    if (const char* env = getenv("INCHWORM_TENNIS_DATA"); env && env[0]) return DataFolder{env, false};
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return DataFolder{};
    std::string dir(self, static_cast<size_t>(n));
    dir.resize(dir.rfind('/'));
    const std::string share = canonical(dir + "/" + TENNIS_SHARE_FROM_BIN);
    if (holds_pictures(share)) return DataFolder{share, true};
    looked.push_back(share);
    const std::string built = dir + "/data";
    if (holds_pictures(built)) return DataFolder{built, false};
    looked.push_back(built);
    return DataFolder{};
}

std::string read_whole(FILE* f) {
    std::string text;
    char chunk[4096];
    size_t got = 0;
    while ((got = fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, got);
    return text;
}

// The settings from the file (the user's, or the one named), which is
// written with the defaults when there is none yet. Every problem is one
// line on standard error; the game starts whatever they are.
Settings load_settings(const std::string& named) {
    std::string path = named;
    if (path.empty()) {
        const std::string dir = game_folder("XDG_CONFIG_HOME", ".config", "the default settings are used");
        if (dir.empty()) return default_settings();
        path = dir + "/settings";
    }
    FILE* f = fopen(path.c_str(), "rb");
    if (!f && errno == ENOENT) {
        // Only where there is still none: a file another start made
        // meanwhile is that one's.
        const std::string text = default_settings_text();
        if (!write_whole_file(path, text.data(), text.size(), false)) {
            fprintf(stderr, "tennis: %s: %s; the default settings are used\n", shown(path).c_str(), strerror(errno));
            return default_settings();
        }
        fprintf(stderr, "tennis: wrote the default settings to %s\n", shown(path).c_str());
        return default_settings();
    }
    if (!f) {
        fprintf(stderr, "tennis: %s: %s; the default settings are used\n", shown(path).c_str(), strerror(errno));
        return default_settings();
    }
    const std::string text = read_whole(f);
    const bool failed = ferror(f) != 0;
    fclose(f);
    if (failed) {
        fprintf(stderr, "tennis: %s: cannot be read; the default settings are used\n", shown(path).c_str());
        return default_settings();
    }
    std::vector<std::string> warnings;
    Settings s = read_settings(text, shown(path), warnings);
    for (const std::string& w : warnings) fprintf(stderr, "tennis: %s\n", shown(w).c_str());
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    GameOptions options;
    int status = parse_game_options(argc, argv, "tennis", USAGE,
                                    OPTION_DATA | OPTION_RECORD | OPTION_REPLAY | OPTION_TRACE |
                                        OPTION_NETWORK | OPTION_SETTINGS | OPTION_SCALE | OPTION_FULLSCREEN |
                                        OPTION_NO_SOUND,
                                    options);
    if (status >= 0) return status;

    std::vector<std::string> looked;
    const DataFolder data = find_data_folder(options, looked);
    if (data.path.empty()) {
        std::string where;
        for (const std::string& l : looked) where += (where.empty() ? "" : " or ") + shown(l);
        fprintf(stderr, "tennis: the game's pictures are not in %s; name their folder with --data or "
                        "INCHWORM_TENNIS_DATA\n", where.empty() ? "any folder it knows" : where.c_str());
        return 1;
    }
    options.data_dir = data.path;
    // An installed game's folder is the system's, even for a user who may
    // write there; any other folder keeps the cache when it can.
    static std::string cache;
    if (data.installed || access(data.path.c_str(), W_OK) != 0)
        cache = game_folder("XDG_CACHE_HOME", ".cache", "the ballistics cache is kept with the pictures");

    const Settings settings = load_settings(options.settings_path);
    static const std::vector<DesktopBinding> bindings = settings_bindings(settings);
    DesktopSettings window;
    window.scale = options.scale ? options.scale : settings.scale;
    window.fullscreen = options.fullscreen || settings.fullscreen;
    window.bindings = bindings.data();
    window.binding_count = bindings.size();
    window.mute = settings.mute.data();
    window.mute_count = settings.mute.size();
    desktop_configure(window);

    GameSetup setup;
    static NetSetup net;
    if (network_setup(options, net)) setup.net = &net;
    const bool needs_default = options.record_path.empty() && options.replay_path.empty();
    status = prepare_game("tennis", options, needs_default ? last_match_path() : "", setup);
    if (status >= 0) return status;
    setup.cache_dir = cache.empty() ? nullptr : cache.c_str();
    setup.replay_paced = true;
    setup.record_sync = true;
    return game_main(setup);
}
