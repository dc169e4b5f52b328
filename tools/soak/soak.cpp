// tennis-soak: computer against computer, headless, for as long as asked,
// checking every frame what must always hold. Reports frames per second and
// every violation; exits 1 when there was any.
//
//   tennis-soak [--seed N] [--jitter MS] (--frames N | --minutes M | --hours H) [--data DIR]
//
// Minutes and hours are simulated time on the game's own clock: the run ends
// with the first frame at or past it (at 15 ms a frame, 24 hours are 5.76
// million frames; jitter up to 15 ms is taken up by the frame wait).
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/headless.hpp"
#include "sim/records.hpp"
#include "shell/shell.hpp"
#include "tools/headless/command_line.hpp"

namespace {

int printed_fd = -1;          // reads back what the game printed
off_t printed_read = -1;      // how much of it has been checked
int64_t violations = 0;
int64_t points_seen = 0;
uint32_t last_point_time = 0;
int64_t frames_seen = 0;
uint32_t simulated_ms = 0;    // the game's clock at the last frame
int64_t stop_ms = -1;         // a run of simulated time ends at this clock reading

void violation(int64_t frame, const char* what, long long value) {
    if (violations < 20)
        fprintf(stderr, "tennis-soak: frame %" PRId64 ": %s (%lld)\n", frame, what, value);
    ++violations;
}

bool in_range(long long v, long long lo, long long hi) { return lo <= v && v <= hi; }

void check_player(const Player& p, int64_t frame) {
    if (!in_range(p.x_max - static_cast<long long>(p.x_min), 320, 832))
        violation(frame, "body width outside 320..832", p.x_max - static_cast<long long>(p.x_min));
    if (!in_range(p.z_max - static_cast<long long>(p.z_min), 320, 832))
        violation(frame, "body height outside 320..832", p.z_max - static_cast<long long>(p.z_min));
    if (p.body_state != ON_GROUND && p.body_state != TAKE_OFF && p.body_state != IN_AIR &&
        p.body_state != LANDING)
        violation(frame, "body_state outside {0, 1, 3, 4}", p.body_state);
    if (p.z_min < 0) violation(frame, "body below the ground", p.z_min);
}

// The line printed for a counted point must say what the counters say.
void check_printed_line(const MatchState& s, int64_t frame) {
    fflush(stdout);
    char line[256] = {};
    ssize_t n = pread(printed_fd, line, sizeof line - 1, printed_read);
    char* end = n > 0 ? static_cast<char*>(memchr(line, '\n', static_cast<size_t>(n))) : nullptr;
    if (!end) {
        violation(frame, "a point was counted but no line printed", 0);
        return;
    }
    end[1] = '\0';
    printed_read += end + 1 - line;
    // Written out again here rather than formatted by the game, so that the
    // soak checks the game's line rather than agreeing with itself.
    static const char* const labels[5] = {"0", "15", "30", "40", "A"};
    char expected[256];
    snprintf(expected, sizeof expected, "%s - %s\t%d - %d\t%d - %d\n", labels[s.points[0]],
             labels[s.points[1]], s.games[0], s.games[1], s.sets[0], s.sets[1]);
    if (strcmp(line, expected) != 0) violation(frame, "printed line differs from the counters", 0);
}

void watch(const FrameRecord& record, const MatchState& s) {
    const int64_t frame = record.frame;
    frames_seen = frame;
    if (printed_read < 0) {
        // Start-up's own messages are not score lines.
        fflush(stdout);
        printed_read = lseek(printed_fd, 0, SEEK_END);
    }
    check_player(s.players[0], frame);
    check_player(s.players[1], frame);
    for (int i = 0; i < 2; ++i) {
        if (!in_range(s.points[i], 0, 4)) violation(frame, "points outside 0..4", s.points[i]);
        if (s.games[i] < 0) violation(frame, "games negative", s.games[i]);
        if (s.sets[i] < 0) violation(frame, "sets negative", s.sets[i]);
    }
    if (s.point_award != 0) violation(frame, "a point left uncounted", s.point_award);
    if (s.last_hitter > 2) violation(frame, "last_hitter neither 0 nor a side", s.last_hitter);
    if (s.lob_shot > 1) violation(frame, "lob_shot not a flag", s.lob_shot);
    if (s.point_time != 0 && s.point_time != last_point_time) {
        ++points_seen;
        check_printed_line(s, frame);
    }
    last_point_time = s.point_time;
    simulated_ms = record.input.now;
    // The runner stops after the frame its frame count names.
    if (stop_ms >= 0 && record.input.now >= stop_ms) runner.frames = frame;
}

// What the game printed after the last counted point: nothing, in a run
// that checked every line.
void check_nothing_more_printed() {
    fflush(stdout);
    char rest[64];
    const ssize_t n = pread(printed_fd, rest, sizeof rest, printed_read < 0 ? 0 : printed_read);
    if (n > 0) violation(frames_seen, "printed more lines than points counted", n);
}

// A number of simulated minutes, hours or frames: finite, not negative.
bool parse_amount(const char* text, double& out) {
    char* end = nullptr;
    out = strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(out) && out >= 0;
}

const char USAGE[] =
    "usage: tennis-soak [--seed N] [--jitter MS] (--frames N | --minutes M | --hours H) [--data DIR]\n"
    "Computer against computer, headless, for as long as asked; every frame is\n"
    "checked (body extents and states, the score and the printed lines). Reports\n"
    "frames per second and every violation; exit status 1 when there was any.\n"
    "Minutes and hours are the game's own clock (at most 1e12 frames or 1100 hours).\n"
    "\n"
    "  --seed N       the game's seed (default 1)\n"
    "  --jitter MS    a further 0..MS virtual ms per frame\n"
    "  --data DIR     the folder with the game's pictures and ballistics cache\n"
    "  --help         this text\n"
    "  --version      the game's version\n";

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; i += 2)
        if (answered_help_or_version(argv[i], "tennis-soak", USAGE)) return 0;
    RunnerOptions o;
    o.machine.seeded = true;
    o.machine.seed = 1;
    double frames = -1, minutes = -1;
    for (int i = 1; i < argc; i += 2) {
        const std::string name = argv[i];
        if (name != "--data" && name != "--seed" && name != "--jitter" && name != "--frames" &&
            name != "--minutes" && name != "--hours") {
            fprintf(stderr, "tennis-soak: unknown option \"%s\" (see tennis-soak --help)\n",
                    shown(name).c_str());
            return 2;
        }
        if (i + 1 >= argc) {
            fprintf(stderr, "tennis-soak: %s needs a value\n", shown(name).c_str());
            return 2;
        }
        const char* value = argv[i + 1];
        bool ok = true;
        double amount = 0;
        if (name == "--data") {
            o.data_dir = value;
        } else if (name == "--seed") {
            ok = parse_u32_decimal(value, o.machine.seed);
        } else if (name == "--jitter") {
            ok = parse_u32_decimal(value, o.run.jitter_ms);
        } else if (name == "--frames" || name == "--minutes" || name == "--hours") {
            ok = parse_amount(value, amount);
            if (name == "--frames") frames = std::floor(amount);
            else minutes = name == "--hours" ? amount * 60 : amount;
        }
        if (!ok) {
            fprintf(stderr, "tennis-soak: %s needs a whole number, not \"%s\"\n", name.c_str(),
                    shown(value).c_str());
            return 2;
        }
    }
    // The game's clock is 32 bits of milliseconds: 49 days.
    if ((frames < 0) == (minutes < 0) || frames > 1e12 || minutes * 60000 > 4e9) {
        fputs("tennis-soak: give one of --frames, --minutes or --hours (at most 1e12 frames or "
              "1100 hours; see tennis-soak --help)\n",
              stderr);
        return 2;
    }
    if (minutes >= 0) {
        stop_ms = static_cast<int64_t>(std::ceil(minutes * 60000));
        o.run.frames = -1;                // until the clock says
    } else {
        o.run.frames = static_cast<int64_t>(frames);
    }
    // Both players on the computer: player 2 is handed over 100 ms in.
    o.machine.script = {{0, 0}, {100, pad_bit(PAD_Y)}, {200, 0}};
    o.run.watch_frame = watch;
    if (!o.data_dir.empty() && chdir(o.data_dir.c_str()) != 0) {
        perror(o.data_dir.c_str());
        return 2;
    }
    // The game's standard output goes to a file of its own, appended to
    // through one descriptor and read back through another.
    char path[] = "/tmp/tennis-soak-XXXXXX";
    int out_fd = mkstemp(path);
    if (out_fd < 0 || (printed_fd = open(path, O_RDONLY)) < 0) {
        perror("tennis-soak: standard output");
        return 2;
    }
    unlink(path);
    fcntl(out_fd, F_SETFL, O_APPEND);
    if (dup2(out_fd, STDOUT_FILENO) < 0) {
        perror("tennis-soak: standard output");
        return 2;
    }
    headless = o.machine;
    runner = o.run;

    auto start = std::chrono::steady_clock::now();
    int status = game_main();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    check_nothing_more_printed();

    const bool whole_run = stop_ms >= 0 ? simulated_ms >= stop_ms : frames_seen == o.run.frames;
    fprintf(stderr,
            "tennis-soak: %" PRId64 " frames (%.1f simulated minutes) in %.1f s, %.0f frames/s; "
            "%" PRId64 " points; %" PRId64 " violations; game exit %d%s\n",
            frames_seen, simulated_ms / 60000.0, seconds,
            seconds > 0 ? frames_seen / seconds : 0.0, points_seen, violations, status,
            whole_run ? "" : "; ended early");
    return violations == 0 && status == 0 && whole_run ? 0 : 1;
}
