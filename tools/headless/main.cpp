// tennis-headless: the game on a virtual clock with scripted buttons, for
// exact replays, traces and frame dumps.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "shell/shell.hpp"
#include "tools/headless/command_line.hpp"

namespace {

// Kept by hand apart from the option table in parse_command_line, so a new option or a changed
// default has to be entered in both, such as the 60000 ms of --net-wait.
const char USAGE[] =
    "usage: tennis-headless [OPTION VALUE]...\n"
    "The game on a virtual clock with scripted buttons and the screen in memory:\n"
    "the same options always give the same run.\n"
    "\n"
    "  --seed N          seed the game's random numbers with N (default: the time)\n"
    "  --input FILE      button script, one \"TIME_MS WORD\" a line (default: no\n"
    "                    button is ever pressed)\n"
    "  --frames N        stop after frame N (0: right after start-up)\n"
    "  --frame-ms MS     virtual milliseconds each frame's work costs (default 0)\n"
    "  --jitter MS       a further 0..MS virtual ms per frame\n"
    "  --trace FILE      JSON Lines: the state after start-up, then one line a frame\n"
    "  --trace-events    each trace line also says what happened in its frame\n"
    "                    (serve, strikes, bounces, points, hand-overs)\n"
    "  --dump-frames DIR write the screen as DIR/frame_NNNNNN.png\n"
    "  --every N         dump only frames N, 2N, 3N, ...\n"
    "  --dump-audio FILE the run's sound, mixed offline as a window plays it, as a\n"
    "                    16-bit stereo WAV file at 22050 Hz (time 0: the first frame)\n"
    "  --data DIR        change to DIR before start-up\n"
    "  --record FILE     record the run as a replayable match\n"
    "  --replay FILE     play a recorded match instead of a script, with no clock\n"
    "                    (takes --trace, --dump-frames, --every and --frames)\n"
    "  --host [PORT]     a network match: wait for a player on PORT (default 24642);\n"
    "                    the script drives player 1, the match runs as fast as the\n"
    "                    link goes, and only confirmed frames are traced\n"
    "  --join HOST[:PORT]  a network match as player 2\n"
    "  --input-delay F   frames between a press and the frame it acts in (0 to 4)\n"
    "  --net-real-time   keep the timeline's real pace (15 ms a frame), as a window does\n"
    "  --net-wait MS     how long to wait for the other machine at the start\n"
    "                    (default 60000)\n"
    "  --spoil-at N, --claim-rules-version N\n"
    "                    for tests: spoil this machine's match at confirmed frame N,\n"
    "                    or claim rules version N in the handshake\n"
    "  --help            this text\n"
    "  --version         the game's version\n"
    "\n"
    "Exit status: 0 after a normal end (also a recording cut short: it plays to its\n"
    "last whole frame), 1 when the game cannot start, 2 for a bad command line,\n"
    "script or recording, 3 when a help screen waits for a button change the\n"
    "script never gives, 4 when a recording is damaged or its match no longer\n"
    "follows it, 5 when a network match's two machines play different matches,\n"
    "6 when an output (the trace, the recording, a frame dump, standard output)\n"
    "could not be written.\n";

}  // namespace

// The steps run in a fixed order: parse, answer a help request, check the files, change folder,
// hand the settings to the globals, play. Each relies on what the one before left in options.
int main(int argc, char** argv) {
    // Has to stay in place until game_main returns: for a network match parse_command_line points
    // options.game.net at options.net, so a copy would still refer to this object.
    RunnerOptions options;
    std::string error;
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool parsed = parse_command_line(args, options, error);
    // Parsing stops with success at the first --help or --version, so "--help --bogus" prints the
    // help, while "--bogus --help" fails with status 2. Answering here means no file is opened.
    if (parsed && !options.asked.empty()) {
        answered_help_or_version(options.asked.c_str(), "tennis-headless", USAGE);
        return 0;
    }
    // The short circuit keeps files untouched after a bad command line, and whichever call failed
    // has left its message in error.
    if (!parsed || !open_runner_files(options, error)) {
        fprintf(stderr, "tennis-headless: %s\n", error.c_str());
        return 2;
    }
    // Must come after open_runner_files, which reads the inputs and makes the output paths
    // absolute from the starting folder. Done earlier, a relative --trace path would land inside
    // the data folder. The folder was already found to exist, but entering it can still fail, for
    // instance for lack of permission.
    if (!options.data_dir.empty() && chdir(options.data_dir.c_str()) != 0) {
        fprintf(stderr, "tennis-headless: %s: %s\n", options.data_dir.c_str(), strerror(errno));
        return 2;
    }
    // The run hooks read these globals, not options, so later changes to options.machine or
    // options.run would have no effect. The copy waits until open_runner_files has filled in the
    // script and the absolute paths.
    headless = options.machine;
    runner = options.run;
    options.game.program = "tennis-headless";
    const int status = game_main(options.game);
    // A failed dump doesn't stop the run; it only sets the flag in the global runner, not in
    // options.run. It turns a status of 0 into a failure, while a nonzero status from the game is
    // kept.
    return status == 0 && runner.dumps_failed ? EXIT_OUTPUT_FAILED : status;
}
