// tennis-alloc-count: plays the game headless, computer against computer with
// the help screen and both hand-overs thrown in, recording the match, and
// counts the heap allocations made from the end of start-up to the end of the
// last frame.
// The game allocates everything it needs while starting; the count must be 0.
//
//   tennis-alloc-count --data DIR [--frames N] [--seed N]
//
// Exit status: 0 when nothing was allocated or released during play, 1 when
// something was, 2 for a bad command line or a game that did not start.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/headless.hpp"
#include "tools/headless/runner.hpp"
#include "shell/run_hooks.hpp"
#include "shell/program_info.hpp"
#include "shell/recording.hpp"
#include "shell/shell.hpp"
#include "tools/alloc_count/counting_heap.hpp"

namespace {

// The frame the game is in while it plays, and the one of the first counted
// allocation, for the report.
int64_t frames_seen = 0;
int64_t first_allocation_frame = -1;

void watch(const FrameRecord& record, const MatchState&) {
    frames_seen = record.frame;
    const int64_t frame = record.frame;
    if (first_allocation_frame < 0 && heap_count().allocations != 0) first_allocation_frame = frame;
}

// Both players to the computer at once; then the help screen opens and
// closes, player 1 goes to a human who jumps, and comes back to the computer;
// the volume goes down a step and up again.
constexpr uint32_t P2_TO_COMPUTER = pad_bit(PAD_Y), HELP = pad_bit(PAD_SELECT),
                   P1_TO_COMPUTER = pad_bit(PAD_A), P1_JUMP = pad_bit(PAD_L),
                   VOLUME_DOWN = pad_bit(PAD_VOLUME_DOWN), VOLUME_UP = pad_bit(PAD_VOLUME_UP);
const ScriptLine SCRIPT[] = {
    {0, 0},    {100, P2_TO_COMPUTER}, {200, 0},    {5000, HELP},           {5100, 0},
    {5200, HELP}, {5300, 0},          {6000, P1_TO_COMPUTER}, {6100, 0},   {6500, P1_JUMP},
    {6600, 0}, {7000, P1_TO_COMPUTER}, {7100, 0},  {7500, VOLUME_DOWN},    {7600, 0},
    {7700, VOLUME_UP}, {7800, 0},
};

bool number(const char* text, int64_t& out) {
    char* end = nullptr;
    errno = 0;
    const long long v = strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < 0) return false;
    out = v;
    return true;
}

// The counter must see what the program allocates, or a count of 0 would
// prove nothing: one malloc and one operator new, called where the compiler
// cannot leave them out.
bool counter_sees_allocations() {
    void* (*volatile allocate)(size_t) = malloc;
    void* (*volatile allocate_new)(size_t) = static_cast<void* (*)(size_t)>(::operator new);
    heap_counting(true);
    void* a = allocate(16);
    void* b = allocate_new(16);
    heap_counting(false);
    free(a);
    ::operator delete(b);
    return heap_count().allocations == 2;
}

const char USAGE[] =
    "usage: tennis-alloc-count --data DIR [--frames N] [--seed N]\n"
    "Plays the game headless on a counting heap (computer against computer, the\n"
    "help screen and both hand-overs thrown in) and counts what is allocated from\n"
    "the end of start-up on. Exit status 0 when nothing was, 1 when something was,\n"
    "2 for a bad command line or a game that did not start.\n"
    "\n"
    "  --data DIR     the folder with the game's pictures and ballistics cache\n"
    "  --frames N     frames to play (default 10000)\n"
    "  --seed N       the game's seed (default 1)\n"
    "  --help         this text\n"
    "  --version      the game's version\n";

}  // namespace

int main(int argc, char** argv) {
    const char* data = nullptr;
    int64_t frames = 10000, seed = 1;
    for (int i = 1; i < argc; i += 2) {
        if (answered_help_or_version(argv[i], "tennis-alloc-count", USAGE)) return 0;
        const bool has_value = i + 1 < argc;
        if (has_value && strcmp(argv[i], "--data") == 0) data = argv[i + 1];
        else if (has_value && strcmp(argv[i], "--frames") == 0 && number(argv[i + 1], frames) && frames > 0) continue;
        else if (has_value && strcmp(argv[i], "--seed") == 0 && number(argv[i + 1], seed) && seed <= UINT32_MAX) continue;
        else {
            fprintf(stderr, "tennis-alloc-count: unexpected \"%s\" (see tennis-alloc-count --help)\n",
                    shown(argv[i]).c_str());
            return 2;
        }
    }
    if (data == nullptr || chdir(data) != 0) {
        fprintf(stderr, "tennis-alloc-count: cannot change to the data folder\n");
        return 2;
    }
    if (!counter_sees_allocations()) {
        fprintf(stderr, "tennis-alloc-count: the allocation counter does not see malloc or operator new\n");
        return 2;
    }

    headless.seeded = true;
    headless.seed = static_cast<uint32_t>(seed);
    headless.script.assign(std::begin(SCRIPT), std::end(SCRIPT));
    runner.frames = frames;
    runner.jitter_ms = 9;
    runner.watch_frame = watch;
    // Every effect kept for an offline mix, as --dump-audio keeps them (the
    // mix is written at the end of a run, which this program does not reach).
    headless.audio_path = "/dev/null";

    // What game_main does, with the count running from the end of start-up,
    // the match recorded as the window and the console record theirs.
    char recording[] = "/tmp/tennis-alloc-count-XXXXXX";
    const int recording_fd = mkstemp(recording);
    if (recording_fd < 0) {
        perror("tennis-alloc-count: a file for the recording");
        return 2;
    }
    close(recording_fd);
    static Game game;
    game.setup.program = "tennis-alloc-count";
    game.setup.record_path = recording;
    game.setup.record_sync = true;
    if (!start_up(game) || !game.recorder || startup_finished(game.last, game.play.match)) {
        unlink(recording);
        fprintf(stderr, "tennis-alloc-count: the game did not start\n");
        return 2;
    }
    heap_counting(true);
    run_frame_loop(game);
    heap_counting(false);
    close_recording(*game.recorder);
    unlink(recording);

    const HeapCount c = heap_count();
    fflush(stdout);
    fprintf(stderr, "tennis-alloc-count: %lld frames after start-up: %llu allocations, %llu releases\n",
            static_cast<long long>(frames_seen), static_cast<unsigned long long>(c.allocations),
            static_cast<unsigned long long>(c.releases));
    if (c.allocations != 0)
        fprintf(stderr, "tennis-alloc-count: the first (%llu bytes) was made by frame %lld\n",
                static_cast<unsigned long long>(c.first_size), static_cast<long long>(first_allocation_frame));
    if (frames_seen != frames) {
        fprintf(stderr, "tennis-alloc-count: the run ended after %lld of %lld frames\n",
                static_cast<long long>(frames_seen), static_cast<long long>(frames));
        return 1;
    }
    return c.allocations == 0 && c.releases == 0 ? 0 : 1;
}
