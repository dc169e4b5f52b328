// A network match's session: the loop that reads the link, confirms the
// frames both inputs are known for, shows the newest frame guessed from them,
// reads this machine's pad once a frame, compares the match's hashes and
// ends the match as it ends. Its parts: the input queues (net_inputs), the
// greeting (net_greeting) and the help screen's pause (net_pause); every
// frame, guessed or confirmed, is played by the one frame seam.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/buttons.hpp"
#include "platform/clock.hpp"
#include "platform/network.hpp"
#include "platform/screen.hpp"
#include "render/render.hpp"
#include "shell/frame_seam.hpp"
#include "shell/net_greeting.hpp"
#include "shell/net_inputs.hpp"
#include "shell/net_link.hpp"
#include "shell/net_match.hpp"
#include "shell/net_pause.hpp"
#include "shell/recording.hpp"
#include "shell/run_hooks.hpp"
#include "shell/shell.hpp"
#include "shell/trace.hpp"
#include "sim/rules_version.hpp"
#include "sim/sim.hpp"

namespace {

constexpr uint32_t SLOWER_MS = 2;         // added to a frame while ahead of the other machine
// Both players start human: the host takes player 1 over from the computer in
// its second frame, as a press of its button would (a button held at the
// first poll does not count).
constexpr int64_t TAKE_OVER_FRAME = 2;

struct Stats {
    int64_t rollbacks = 0, longest_rollback = 0, stalls = 0;
    uint32_t stalled_ms = 0, stalled_since = 0;
    bool stalled = false;
    uint32_t start_ms = 0;
};

enum class Ending { playing, quit, left, lost, desync, failed };

struct Session {
    Session(Game& g, const NetSetup& n) : game(g), net(n) {}
    Game& game;
    const NetSetup& net;
    InputQueues inputs{};
    NetPause pause;
    LinkCount link;
    int64_t confirmed = 0;                // frames both inputs are known for, played for good
    int64_t shown = 0;                    // the newest frame on the timeline
    int64_t remote_leaves_after = -1;     // a goodbye came: the other stops after this frame
    bool remote_gone = false;             // the other machine closed the link
    // Match hashes: mine at the last few hash frames, and the other's ahead of mine.
    uint64_t my_hash[8] = {};
    int64_t my_hash_frame[8] = {};
    uint64_t their_hash = 0;
    int64_t their_hash_frame = 0;
    uint32_t last_heard_ms = 0;
    uint32_t last_sent_ms = 0;
    int64_t sent_known = 0, sent_ack = 0;  // what the last inputs packet said
    Ending ending = Ending::playing;
    int64_t ended_at = 0;
    Stats stats;
    // The newest frame's guess is played on a copy of the match, from one read.
    MatchPlay guess;
    FrameReads guess_reads;
};

// The session the exit handler says goodbye for, while it plays (a window
// closed mid-match ends the program from within its event handling).
Session* at_exit = nullptr;

uint32_t now_ms() { return net_clock_ms(); }

void end(Session& s, Ending how, int64_t frame = -1) {
    if (s.ending != Ending::playing) return;
    s.ending = how;
    s.ended_at = frame;
}

void say(const char* line) {
    fflush(stdout);
    printf("%s\n", line);
    fflush(stdout);
}

void send(Session& s, const Message& m, bool reliable) { send_message(s.link, m, reliable); }

// --- Inputs ------------------------------------------------------------------

void send_inputs(Session& s) {
    const InputQueues& q = s.inputs;
    // Something new to say, or a sign of life every frame's time.
    if (s.sent_known == q.local_known && s.sent_ack == q.remote_known && now_ms() - s.last_sent_ms < FRAME_MS)
        return;
    s.sent_known = q.local_known;
    s.sent_ack = q.remote_known;
    s.last_sent_ms = now_ms();
    int64_t first = q.remote_acked + 1;
    if (first > q.local_known) first = q.local_known;   // nothing new: the latest again, as a sign of life
    if (first < 1) return;
    send(s, inputs_from(q, MessageType::inputs, first, s.shown), false);
}

// --- Match hashes --------------------------------------------------------------

void compare_hashes(Session& s) {
    if (s.their_hash_frame <= 0) return;
    for (int i = 0; i < 8; ++i) {
        if (s.my_hash_frame[i] != s.their_hash_frame) continue;
        if (s.my_hash[i] != s.their_hash) {
            Message m{};
            m.type = MessageType::desync;
            m.frame = static_cast<uint32_t>(s.their_hash_frame);
            send(s, m, true);
            end(s, Ending::desync, s.their_hash_frame);
        }
        s.their_hash_frame = 0;
        return;
    }
}

void note_hash(Session& s, int64_t f) {
    const int slot = static_cast<int>((f / NET_HASH_EVERY) % 8);
    s.my_hash[slot] = match_hash(s.game.play.match);
    s.my_hash_frame[slot] = f;
    Message m{};
    m.type = MessageType::hash;
    m.frame = static_cast<uint32_t>(f);
    m.hash = s.my_hash[slot];
    send(s, m, true);
    compare_hashes(s);
}

// --- Messages ------------------------------------------------------------------

void handle(Session& s, const uint8_t* bytes, size_t size) {
    Message m;
    if (!decode_message(bytes, size, m)) return;
    s.link.bytes_received += size;
    s.last_heard_ms = now_ms();
    switch (m.type) {
        case MessageType::inputs: take_inputs(s.inputs, m, s.confirmed); break;
        case MessageType::bye:
            take_inputs(s.inputs, m, s.confirmed);
            s.remote_leaves_after = std::max<int64_t>(s.confirmed, m.frame);
            break;
        case MessageType::resume:
            if (resumed_by_other(s.pause, m.frame, s.confirmed))
                play_effect(s.game.sound, Effect::help_closed, s.game.play.last_tick);
            break;
        case MessageType::hash:
            s.their_hash = m.hash;
            s.their_hash_frame = m.frame;
            compare_hashes(s);
            break;
        case MessageType::desync: end(s, Ending::desync, m.frame); break;
        default: break;   // greetings belong to the start
    }
}

void receive(Session& s, uint32_t timeout_ms) {
    static NetEvent e;
    while (net_poll(timeout_ms, e)) {
        timeout_ms = 0;
        if (e.kind == NetEventKind::received) handle(s, e.bytes, e.size);
        if (e.kind == NetEventKind::disconnected) {
            s.remote_gone = true;
            if (s.remote_leaves_after < 0) s.remote_leaves_after = s.confirmed;
        }
    }
}

// --- Frames ------------------------------------------------------------------

// A confirmed frame, played for good: recorded, traced and printed as any
// frame is. Its help screen, when it opened one, was up (both machines
// paused) and is closed: the frame read the button let go, then pressed again.
void play_confirmed(Session& s, int64_t f) {
    Game& g = s.game;
    const uint32_t word = word_for(s.inputs, f, ring_at(s.inputs.remote, f));
    g.poll_ms = g.play.last_tick;
    g.reads.clear();
    g.reads.add(word);
    if (opens_help(g.play.pad, word)) {
        g.reads.add(word & ~pad_bit(HELP));
        g.reads.add(word);
    }
    if (f == s.net.spoil_at) g.play.match.ball.vx ^= 1;
    const bool go_on = play_polled_frame(g, g.play.last_tick + FRAME_MS, !s.net.show_predicted);
    s.confirmed = f;
    if (f % NET_HASH_EVERY == 0) note_hash(s, f);
    // A guessed frame that the truth changes: the frames after it are played again.
    InputQueues& q = s.inputs;
    if (ring_at(q.was_guessed, f) && ring_at(q.guessed, f) != ring_at(q.remote, f)) {
        ++s.stats.rollbacks;
        s.stats.longest_rollback = std::max(s.stats.longest_rollback, s.shown - f + 1);
    }
    ring_at(q.was_guessed, f) = 0;
    if (g.play.pad.quit_requested) {
        end(s, (ring_at(q.local, f) & INTENT_QUIT) ? Ending::quit : Ending::left, f);
    } else if (!go_on || stop_signalled()) {
        end(s, Ending::quit, f);
    }
}

void show_help(Game& g, bool show) {
    show_fullscreen(g.pictures.help_image, g.framebuffer);
    if (show) screen_shown(Shown::help);
}

void confirm(Session& s) {
    Game& g = s.game;
    const InputQueues& q = s.inputs;
    while (s.ending == Ending::playing && !s.pause.paused && s.confirmed < s.shown &&
           s.confirmed < q.remote_known && s.confirmed < q.local_known) {
        const int64_t f = s.confirmed + 1;
        const uint32_t word = word_for(q, f, ring_at(q.remote, f));
        if (opens_help(g.play.pad, word) && pause_before(s.pause, f)) {
            play_effect(g.sound, Effect::help_opened, g.play.last_tick);
            // Not said to a headless machine: its watch for a help screen
            // that can never close belongs to a match on one machine, and
            // here the other machine may close it.
            show_help(g, s.net.show_predicted);
            return;
        }
        play_confirmed(s, f);
    }
    if (s.remote_leaves_after >= 0 && s.confirmed >= std::min(s.remote_leaves_after, q.remote_known))
        end(s, Ending::left, s.confirmed);
}

// The newest frame, guessed from the confirmed one with the other player's
// input taken as its latest; drawn and shown where a player watches. Guessed
// frames are played as every frame is, on a copy of the match.
void show_newest(Session& s, bool show) {
    Game& g = s.game;
    s.guess = g.play;
    s.pause.help_guessed = false;
    for (int64_t f = s.confirmed + 1; f <= s.shown; ++f) {
        const uint32_t word = word_for(s.inputs, f, other_input(s.inputs, f));
        if (opens_help(s.guess.pad, word)) {
            s.pause.help_guessed = true;
            if (show) show_help(g, true);
            return;
        }
        s.guess_reads.clear();
        s.guess_reads.add(word);
        play_read_frame(s.guess, s.guess_reads, s.guess.last_tick, s.guess.last_tick + FRAME_MS);
    }
    if (!show) return;
    draw_scene(s.guess.match, g.pictures, g.screen16);
    present_frame(g.screen16, g.framebuffer);
    screen_shown(Shown::frame);
}

// This machine's pad, read once a frame; the headless machine's script runs
// on the timeline's own clock.
uint32_t read_local_pad(Session& s) {
    Game& g = s.game;
    if (s.net.scripted) {
        // Frame f polls FRAME_MS * (f - 1) into the script; a pause moves
        // the script on meanwhile, as time passes under a local help screen.
        const uint32_t want = static_cast<uint32_t>((s.shown - 1) * FRAME_MS);
        if (s.pause.paused) delay(FRAME_MS);
        else if (ticks() < want) delay(want - ticks());
    }
    buttons_read(g.gpio_fd, &g.read_buffer);
    take_sound_buttons(g.sound, g.read_buffer & PAD_MASK, g.poll_ms);
    return g.read_buffer & PAD_MASK;
}

void advance(Session& s) {
    if (s.pause.paused || s.pause.help_guessed) return;
    if (s.shown - s.confirmed >= NET_MAX_AHEAD) {
        if (!s.stats.stalled) {
            ++s.stats.stalls;
            s.stats.stalled = true;
            s.stats.stalled_since = now_ms();
        }
        return;
    }
    if (s.stats.stalled) {
        s.stats.stalled = false;
        s.stats.stalled_ms += now_ms() - s.stats.stalled_since;
    }
    ++s.shown;
    uint8_t intent = without_closing_press(s.pause, intent_of(read_local_pad(s)));
    const int64_t f = s.shown + s.net.input_delay;
    if (s.inputs.me == 0 && f == TAKE_OVER_FRAME) intent |= INTENT_HAND_OVER;
    ring_at(s.inputs.local, f) = intent;
    s.inputs.local_known = f;
}

// While the help screen is up, either player closes it with the help button
// (released since, and pressed again).
void watch_help(Session& s) {
    if (!resumed_here(s.pause, (intent_of(read_local_pad(s)) & INTENT_HELP) != 0)) return;
    Message m{};
    m.type = MessageType::resume;
    m.frame = static_cast<uint32_t>(s.pause.pause_at);
    send(s, m, true);
    play_effect(s.game.sound, Effect::help_closed, s.game.play.last_tick);
}

// --- The end -------------------------------------------------------------------

// The other machine can play up to the last frame only with my inputs for
// it, and a machine whose link closes drops what it received but had not yet
// read. So before the link closes my inputs go out again until the other says
// it holds them up to that frame, or it has gone, or a second has passed.
void linger_until_held(Session& s, int64_t through) {
    const uint32_t until = now_ms() + 1000;
    while (!s.remote_gone && s.inputs.remote_acked < through && static_cast<int32_t>(until - now_ms()) > 0) {
        send_inputs(s);
        net_flush();
        receive(s, 5);
    }
}

// Leaving, however it comes: the other machine hears of it with my last inputs.
void say_goodbye(Session& s) {
    send(s, inputs_from(s.inputs, MessageType::bye, std::max<int64_t>(s.inputs.remote_acked + 1, 1), s.confirmed),
         true);
    net_close(500);
}

void goodbye_at_exit() {
    if (at_exit && at_exit->ending == Ending::playing) say_goodbye(*at_exit);
}

void report(const Session& s, const char* me) {
    const double seconds = std::max(uint32_t{1}, now_ms() - s.stats.start_ms) / 1000.0;
    fprintf(stderr,
            "%s: network: %" PRId64 " frames confirmed in %.1f s; %" PRId64 " rollbacks (%.1f a "
            "second), the longest %" PRId64 " frames; %" PRId64 " stalls, %.1f s in all; sent %.0f "
            "bytes a second, received %.0f\n",
            me, s.confirmed, seconds, s.stats.rollbacks, s.stats.rollbacks / seconds,
            s.stats.longest_rollback, s.stats.stalls, s.stats.stalled_ms / 1000.0,
            s.link.bytes_sent / seconds, s.link.bytes_received / seconds);
}

// The match's recording, once both machines agree on its seed.
void open_network_recording(Game& g, uint32_t seed) {
    if (!g.setup.record_path) return;
    static Recorder recorder;
    const RecordingHeader header{RECORDING_FORMAT, RULES_VERSION, seed, static_cast<uint64_t>(time(nullptr)),
                                 FRAME_MS};
    std::string error;
    if (open_recording(recorder, g.setup.record_path, header, g.setup.record_sync, error))
        g.recorder = &recorder;
    else
        fprintf(stderr, "%s: %s; the match is not recorded\n", g.setup.program, error.c_str());
}

void play(Session& s) {
    const NetSetup& net = s.net;
    uint32_t next_tick = now_ms();
    while (s.ending == Ending::playing) {
        receive(s, 0);
        if (static_cast<int32_t>(now_ms() - s.last_heard_ms) > static_cast<int32_t>(NET_LOST_AFTER_MS)) {
            end(s, Ending::lost, s.confirmed);
            break;
        }
        if (stop_signalled()) {
            end(s, Ending::quit, s.confirmed);
            break;
        }
        confirm(s);
        if (s.ending != Ending::playing) break;

        const bool due = !net.paced || static_cast<int32_t>(now_ms() - next_tick) >= 0;
        if (due) {
            if (s.pause.paused) {
                watch_help(s);
            } else {
                // Guessed again every frame: what came since may change the guess,
                // or end a guessed help screen.
                advance(s);
                show_newest(s, net.show_predicted);
            }
            send_inputs(s);
            net_flush();
            // The machine ahead of the other slows a little until they meet.
            const int64_t behind_by = net_round_trip_ms() / 2 / FRAME_MS;
            const bool ahead = s.shown > s.inputs.remote_frame + behind_by + 1;
            next_tick += FRAME_MS + (ahead ? SLOWER_MS : 0);
            if (static_cast<int32_t>(now_ms() - next_tick) > static_cast<int32_t>(5 * FRAME_MS))
                next_tick = now_ms();   // far behind (a stall): no rush to catch up
        }
        // Wait for the other machine or the next frame, whichever comes first.
        const int32_t until_tick = net.paced ? static_cast<int32_t>(next_tick - now_ms()) : 0;
        const bool stuck = s.pause.paused || s.pause.help_guessed || s.shown - s.confirmed >= NET_MAX_AHEAD;
        receive(s, static_cast<uint32_t>(std::clamp<int32_t>(net.paced ? until_tick : (stuck ? 5 : 0), 0, 50)));
    }
}

}  // namespace

int run_network_match(Game& g, const NetSetup& net) {
    Session s{g, net};
    s.inputs.me = net.hosting ? 0 : 1;
    s.guess_reads.runs.reserve(4);
    uint32_t seed = g.seed;
    const int greeted = greet(net, g.setup.program, WaitingPad{g.gpio_fd, &g.read_buffer}, s.link, seed);
    if (greeted >= 0) return greeted;
    at_exit = &s;
    atexit(goodbye_at_exit);

    // The agreed match, on the timeline that starts at FRAME_MS.
    setup_match(g.play.match, seed, *g.play.table);
    g.seed = seed;
    start_play(g, FRAME_MS);
    open_network_recording(g, seed);
    if (g.setup.trace)
        write_trace_line(g.setup.trace, g.last, g.play.match, screen_hash(g.screen16), g.setup.trace_events);
    if (startup_finished(g.last, g.play.match)) end(s, Ending::quit, 0);

    for (int64_t f = 1; f <= net.input_delay; ++f)
        ring_at(s.inputs.local, f) = (s.inputs.me == 0 && f == TAKE_OVER_FRAME) ? INTENT_HAND_OVER : 0;
    s.inputs.local_known = net.input_delay;
    s.stats.start_ms = s.last_heard_ms = now_ms();
    play(s);

    const char* me = g.setup.program;
    switch (s.ending) {
        case Ending::left: say("the other player left"); break;
        case Ending::lost: say("the other player is lost: no answer for some seconds"); break;
        case Ending::desync:
            fflush(stdout);
            fprintf(stderr,
                    "%s: the two machines' matches differ at frame %" PRId64
                    " (a desync); both keep their recordings\n",
                    me, s.ended_at);
            break;
        default: break;
    }
    if (s.ending == Ending::quit || s.ending == Ending::left) linger_until_held(s, s.ended_at);
    if (s.ending == Ending::quit || s.ending == Ending::desync) say_goodbye(s);
    else net_close(200);
    at_exit = nullptr;
    report(s, me);
    return s.ending == Ending::desync ? 5 : 0;
}
