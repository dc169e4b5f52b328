// The program: start-up, the frame loop until quit, the hand-back.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/launcher.hpp"
#include "platform/sound.hpp"
#include "shell/net_match.hpp"
#include "shell/program_info.hpp"
#include "shell/recording.hpp"
#include "shell/run_hooks.hpp"
#include "shell/shell.hpp"
#include "shell/trace.hpp"

namespace {

// One game for the whole run; nothing is released before the hand-back.
Game game;
bool outputs_finished = false;

// The trace is made only once start-up has gone through, so that a run
// that cannot start leaves a trace of an earlier run as it was.
bool open_trace(Game& g) {
    if (!g.setup.trace_path) return true;
    g.setup.trace = fopen(g.setup.trace_path, "w");
    if (g.setup.trace) return true;
    fprintf(stderr, "%s: %s: %s\n", g.setup.program, shown(g.setup.trace_path).c_str(), strerror(errno));
    return false;
}

// Every output reaches its file, or the run says which could not and ends
// with EXIT_OUTPUT_FAILED: the recording gets its end mark, the trace and
// standard output their last bytes. A trace that could not be written whole
// is removed rather than left cut off in the middle of a line.
int finish_outputs(Game& g, int status) {
    if (outputs_finished) return status;
    outputs_finished = true;
    if (g.recorder) {
        close_recording(*g.recorder);
        if (g.recorder->failed && g.setup.record_named) g.output_failed = true;
    }
    if (FILE* trace = g.setup.trace) {
        errno = 0;
        const bool flushed = fflush(trace) == 0;
        const int error = errno;
        struct stat st {}, named {};
        const bool regular = fstat(fileno(trace), &st) == 0 && S_ISREG(st.st_mode);
        if (!flushed || ferror(trace)) {
            const bool same = regular && stat(g.setup.trace_path, &named) == 0 && named.st_dev == st.st_dev &&
                              named.st_ino == st.st_ino;
            fflush(stdout);
            fprintf(stderr, "%s: %s: %s; %s\n", g.setup.program, shown(g.setup.trace_path).c_str(),
                    strerror(error ? error : EIO),
                    same && unlink(g.setup.trace_path) == 0 ? "the trace is incomplete, and removed"
                                                             : "the trace is incomplete");
            g.output_failed = true;
        }
        fclose(trace);
        g.setup.trace = nullptr;
    }
    errno = 0;
    const bool flushed = fflush(stdout) == 0;
    const int error = errno;
    if (!flushed || ferror(stdout)) {
        fprintf(stderr, "%s: standard output: %s\n", g.setup.program, strerror(error ? error : EIO));
        g.output_failed = true;
    }
    return g.output_failed && status == 0 ? EXIT_OUTPUT_FAILED : status;
}

// However the program ends (the window closed, a help screen that can never
// close), the outputs are finished; one that failed changes the exit status.
void finish_outputs_at_exit() {
    const int status = finish_outputs(game, 0);
    if (status != 0) _exit(status);
}

}  // namespace

int game_main(const GameSetup& setup) {
    game.setup = setup;
    stop_on_signals();
    if (!start_up(game)) {
        // Only standard output has been written to.
        outputs_finished = true;
        return 1;
    }
    atexit(finish_outputs_at_exit);
    if (!open_trace(game)) {
        game.output_failed = true;
    } else if (game.setup.net) {
        game.exit_status = run_network_match(game, *game.setup.net);
    } else {
        if (game.setup.trace)
            write_trace_line(game.setup.trace, game.last, game.play.match, screen_hash(game.screen16),
                             game.setup.trace_events);
        if (!startup_finished(game.last, game.play.match)) run_frame_loop(game);
    }
    // The offline mix is an output like the trace: one that cannot be
    // written fails the run.
    if (!sound_close()) game.output_failed = true;
    const int status = finish_outputs(game, game.exit_status);
    fflush(nullptr);
    // The console's launcher replaces the process; a replay is not handed back.
    if (!game.setup.replay) launcher_exec();
    return status;
}
