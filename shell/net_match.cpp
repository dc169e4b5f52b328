#include "shell/net_match.hpp"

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
#include "shell/net_protocol.hpp"
#include "shell/recording.hpp"
#include "shell/run_hooks.hpp"
#include "shell/shell.hpp"
#include "shell/trace.hpp"
#include "sim/rules_version.hpp"
#include "sim/sim.hpp"

namespace {

constexpr int RING = 256;                 // frames of inputs kept (far more than ever in flight)
constexpr uint32_t GREETING_WAIT_MS = 5000;
constexpr uint32_t SLOWER_MS = 2;         // added to a frame while ahead of the other machine
// Both players start human: the host takes player 1 over from the computer in
// its second frame, as a press of its button would (a button held at the
// first poll does not count).
constexpr int64_t TAKE_OVER_FRAME = 2;

struct Stats {
    int64_t rollbacks = 0, longest_rollback = 0, stalls = 0;
    uint32_t stalled_ms = 0, stalled_since = 0;
    bool stalled = false;
    uint64_t bytes_sent = 0, bytes_received = 0;
    uint32_t start_ms = 0;
};

enum class Ending { playing, quit, left, lost, desync, failed };

struct Session {
    const NetSetup* net;
    int me;                               // 0 host (player 1), 1 guest (player 2)
    int64_t confirmed;                    // frames both inputs are known for, played for good
    int64_t shown;                        // the newest frame on the timeline
    int64_t local_known;                  // frames this player's input is known for
    int64_t remote_known;                 // frames the other's is known for, all of them
    int64_t remote_acked;                 // frames of mine the other holds, all of them
    int64_t remote_frame;                 // the other's newest frame, as it last said
    int64_t remote_leaves_after;          // a goodbye came: the other stops after this frame
    bool remote_gone;                     // the other machine closed the link
    uint8_t local[RING], remote[RING];
    uint8_t guessed[RING];                // the other's input as last guessed for a frame shown
    uint8_t was_guessed[RING];
    uint8_t last_remote;                  // the other's latest known input: the guess
    // The help screen: paused before frame pause_at until either player closes it.
    bool paused;
    int64_t pause_at;
    int64_t resumed_at;                   // the pause before this frame is over
    int64_t resume_asked;                 // the other closed the help before this frame
    bool help_guessed;                    // the newest frame is guessed to open the help
    bool select_was_down;
    bool hide_select;                     // the press that closed the help is still held
    bool select_released_in_pause;
    // Match hashes: mine at the last few hash frames, and the other's ahead of mine.
    uint64_t my_hash[8];
    int64_t my_hash_frame[8];
    uint64_t their_hash;
    int64_t their_hash_frame;
    uint32_t last_heard_ms;
    uint32_t last_sent_ms;
    int64_t sent_known, sent_ack;         // what the last inputs packet said
    Ending ending;
    int64_t ended_at;
    Stats stats;
};

Session s;
Game* current = nullptr;

uint8_t& at(uint8_t* ring, int64_t frame) { return ring[static_cast<size_t>(frame % RING)]; }

uint32_t now_ms() { return net_clock_ms(); }

void send(const Message& m, bool reliable) {
    uint8_t bytes[NET_MESSAGE_MAX_BYTES];
    const size_t n = encode_message(m, bytes);
    s.stats.bytes_sent += n;
    net_send(reliable ? NET_CHANNEL_CONTROL : NET_CHANNEL_INPUTS, bytes, n, reliable);
}

// What a player's keys mean for that player, whichever keys or pad it uses:
// either key set (or the gamepad) moves the player of this machine.
uint8_t intent_of(uint32_t word) {
    auto down = [&](PadBit b) { return (word >> b) & 1u; };
    uint8_t i = 0;
    for (PadBit b : P1_PLUS)
        if (down(b)) i |= INTENT_PLUS;
    for (PadBit b : P1_MINUS)
        if (down(b)) i |= INTENT_MINUS;
    if (down(P2_PLUS)) i |= INTENT_PLUS;
    if (down(P2_MINUS)) i |= INTENT_MINUS;
    if (down(P1_JUMP) || down(P2_JUMP)) i |= INTENT_JUMP;
    if (down(P1_TO_COMPUTER) || down(P2_TO_COMPUTER)) i |= INTENT_HAND_OVER;
    if (down(QUIT)) i |= INTENT_QUIT;
    if (down(HELP)) i |= INTENT_HELP;
    return i;
}

// The pad word the match reads in a frame: player 1's intent on player 1's
// buttons, player 2's on player 2's; quit and help from either.
uint32_t match_word(uint8_t host, uint8_t guest) {
    uint32_t w = 0;
    if (host & INTENT_PLUS) w |= pad_bit(PAD_LEFT);
    if (host & INTENT_MINUS) w |= pad_bit(PAD_UP);
    if (host & INTENT_JUMP) w |= pad_bit(P1_JUMP);
    if (host & INTENT_HAND_OVER) w |= pad_bit(P1_TO_COMPUTER);
    if (guest & INTENT_PLUS) w |= pad_bit(P2_PLUS);
    if (guest & INTENT_MINUS) w |= pad_bit(P2_MINUS);
    if (guest & INTENT_JUMP) w |= pad_bit(P2_JUMP);
    if (guest & INTENT_HAND_OVER) w |= pad_bit(P2_TO_COMPUTER);
    if ((host | guest) & INTENT_QUIT) w |= pad_bit(QUIT);
    if ((host | guest) & INTENT_HELP) w |= pad_bit(HELP);
    return w;
}

uint32_t word_for(int64_t frame, uint8_t other) {
    const uint8_t mine = at(s.local, frame);
    return s.me == 0 ? match_word(mine, other) : match_word(other, mine);
}

void end(Ending how, int64_t frame = -1) {
    if (s.ending != Ending::playing) return;
    s.ending = how;
    s.ended_at = frame;
}

void say(const char* line) {
    fflush(stdout);
    printf("%s\n", line);
    fflush(stdout);
}

// --- Inputs ------------------------------------------------------------------

// My inputs from frame first on, as many as a packet carries.
Message inputs_from(MessageType type, int64_t first, int64_t frame) {
    Message m{};
    m.type = type;
    const int64_t count = std::clamp<int64_t>(s.local_known - first + 1, 0, NET_MAX_INPUTS);
    m.first = static_cast<uint32_t>(first);
    m.count = static_cast<uint8_t>(count);
    for (int64_t i = 0; i < count; ++i) m.intents[i] = at(s.local, first + i);
    m.ack = static_cast<uint32_t>(s.remote_known);
    m.frame = static_cast<uint32_t>(frame);
    return m;
}

void send_inputs() {
    // Something new to say, or a sign of life every frame's time.
    if (s.sent_known == s.local_known && s.sent_ack == s.remote_known &&
        now_ms() - s.last_sent_ms < FRAME_MS)
        return;
    s.sent_known = s.local_known;
    s.sent_ack = s.remote_known;
    s.last_sent_ms = now_ms();
    int64_t first = s.remote_acked + 1;
    if (first > s.local_known) first = s.local_known;   // nothing new: the latest again, as a sign of life
    if (first < 1) return;
    send(inputs_from(MessageType::inputs, first, s.shown), false);
}

void take_inputs(const Message& m) {
    for (int i = 0; i < m.count; ++i) {
        const int64_t f = int64_t{m.first} + i;
        if (f != s.remote_known + 1) continue;           // known already, or after a gap
        if (f > s.confirmed + RING - 1) break;            // nowhere to keep it
        at(s.remote, f) = m.intents[i];
        s.remote_known = f;
        s.last_remote = m.intents[i];
    }
    // Only what was sent can be acknowledged.
    if (m.ack > s.remote_acked) s.remote_acked = std::min<int64_t>(m.ack, s.local_known);
    s.remote_frame = m.frame;
}

// --- Match hashes --------------------------------------------------------------

void compare_hashes() {
    if (s.their_hash_frame <= 0) return;
    for (int i = 0; i < 8; ++i) {
        if (s.my_hash_frame[i] != s.their_hash_frame) continue;
        if (s.my_hash[i] != s.their_hash) {
            Message m{};
            m.type = MessageType::desync;
            m.frame = static_cast<uint32_t>(s.their_hash_frame);
            send(m, true);
            end(Ending::desync, s.their_hash_frame);
        }
        s.their_hash_frame = 0;
        return;
    }
}

// --- Messages ------------------------------------------------------------------

void handle(const uint8_t* bytes, size_t size) {
    Message m;
    if (!decode_message(bytes, size, m)) return;
    s.stats.bytes_received += size;
    s.last_heard_ms = now_ms();
    switch (m.type) {
        case MessageType::inputs: take_inputs(m); break;
        case MessageType::bye:
            take_inputs(m);
            s.remote_leaves_after = std::max<int64_t>(s.confirmed, m.frame);
            break;
        case MessageType::resume:
            if (s.paused && s.pause_at == m.frame) {
                s.paused = false;
                s.resumed_at = m.frame;
                if (current) play_effect(*current, Effect::help_closed, current->last_tick);
            } else if (m.frame > s.confirmed) {
                s.resume_asked = m.frame;
            }
            break;
        case MessageType::hash:
            s.their_hash = m.hash;
            s.their_hash_frame = m.frame;
            compare_hashes();
            break;
        case MessageType::desync: end(Ending::desync, m.frame); break;
        default: break;   // greetings belong to the start
    }
}

void receive(uint32_t timeout_ms) {
    static NetEvent e;
    while (net_poll(timeout_ms, e)) {
        timeout_ms = 0;
        if (e.kind == NetEventKind::received) handle(e.bytes, e.size);
        if (e.kind == NetEventKind::disconnected) {
            s.remote_gone = true;
            if (s.remote_leaves_after < 0) s.remote_leaves_after = s.confirmed;
        }
    }
}

// --- Frames ------------------------------------------------------------------

// Whether the frame's word would open the help screen, from the state the
// pad is in before it.
bool opens_help(const PadState& pad, uint32_t word) {
    PadState trial = pad;
    FrameInput in{};
    return take_poll_word(trial, word, in);
}

// A confirmed frame, played for good: recorded, traced and printed. Its help
// screen, when it opened one, was up (both machines paused) and is closed.
void play_confirmed(Game& g, int64_t f, const NetSetup& net) {
    const uint32_t word = word_for(f, at(s.remote, f));
    g.poll_ms = g.last_tick;
    g.poll_word = word;
    if (g.recorder) {
        record_poll(*g.recorder, 0);
        record_word(*g.recorder, word);
    }
    if (take_poll_word(g.pad, word, g.input)) {
        // The help screen's polls, as a local match reads them: the button
        // released, then pressed again.
        const uint32_t released = word & ~pad_bit(HELP);
        take_help_word(g.pad, released);
        take_help_word(g.pad, word);
        if (g.recorder) {
            record_word(*g.recorder, released);
            record_word(*g.recorder, word);
        }
    }
    if (f == net.spoil_at) g.match.ball.vx ^= 1;
    const bool go_on = play_polled_frame(g, g.last_tick + FRAME_MS, !net.show_predicted);
    s.confirmed = f;
    if (f % NET_HASH_EVERY == 0) {
        const int slot = static_cast<int>((f / NET_HASH_EVERY) % 8);
        s.my_hash[slot] = match_hash(g.match);
        s.my_hash_frame[slot] = f;
        Message m{};
        m.type = MessageType::hash;
        m.frame = static_cast<uint32_t>(f);
        m.hash = s.my_hash[slot];
        send(m, true);
        compare_hashes();
    }
    // A guessed frame that the truth changes: the frames after it are played again.
    if (at(s.was_guessed, f) && at(s.guessed, f) != at(s.remote, f)) {
        ++s.stats.rollbacks;
        s.stats.longest_rollback = std::max(s.stats.longest_rollback, s.shown - f + 1);
    }
    at(s.was_guessed, f) = 0;
    if (g.pad.quit_requested) {
        end((at(s.local, f) & INTENT_QUIT) ? Ending::quit : Ending::left, f);
    } else if (!go_on || stop_signalled()) {
        end(Ending::quit, f);
    }
}

void confirm(Game& g, const NetSetup& net) {
    while (s.ending == Ending::playing && !s.paused && s.confirmed < s.shown &&
           s.confirmed < s.remote_known && s.confirmed < s.local_known) {
        const int64_t f = s.confirmed + 1;
        const uint32_t word = word_for(f, at(s.remote, f));
        if (s.resumed_at != f && opens_help(g.pad, word)) {
            if (s.resume_asked == f) {
                s.resumed_at = f;
            } else {
                s.paused = true;
                s.pause_at = f;
                s.select_released_in_pause = false;
                play_effect(g, Effect::help_opened, g.last_tick);
                show_fullscreen(g.pictures.help_image, g.framebuffer);
                // Not said to a headless machine: its watch for a help screen
                // that can never close belongs to a match on one machine, and
                // here the other machine may close it.
                if (net.show_predicted) screen_shown(Shown::help);
                return;
            }
        }
        play_confirmed(g, f, net);
    }
    if (s.remote_leaves_after >= 0 && s.confirmed >= std::min(s.remote_leaves_after, s.remote_known))
        end(Ending::left, s.confirmed);
}

// The newest frame, guessed from the confirmed one with the other player's
// input taken as its latest; drawn and shown where a player watches.
void show_newest(Game& g, bool show) {
    static MatchState m;
    static PadState pad;
    m = g.match;
    pad = g.pad;
    s.help_guessed = false;
    for (int64_t f = s.confirmed + 1; f <= s.shown; ++f) {
        const bool known = f <= s.remote_known;
        const uint8_t other = known ? at(s.remote, f) : s.last_remote;
        if (!known) {
            at(s.guessed, f) = other;
            at(s.was_guessed, f) = 1;
        }
        FrameInput in{};
        if (take_poll_word(pad, word_for(f, other), in)) {
            s.help_guessed = true;
            if (show) {
                show_fullscreen(g.pictures.help_image, g.framebuffer);
                screen_shown(Shown::help);
            }
            return;
        }
        in.now = static_cast<uint32_t>(f * FRAME_MS);
        in.step = FRAME_STEP;
        hand_over_requests(pad, in);
        play_frame(m, in, *g.table);
    }
    if (!show) return;
    draw_scene(m, g.pictures, g.screen16);
    present_frame(g.screen16, g.framebuffer);
    screen_shown(Shown::frame);
}

// This machine's pad, read once a frame; the headless machine's script runs
// on the timeline's own clock.
uint32_t read_local_pad(Game& g) {
    if (s.net->scripted) {
        // Frame f polls FRAME_MS * (f - 1) into the script; a pause moves
        // the script on meanwhile, as time passes under a local help screen.
        const uint32_t want = static_cast<uint32_t>((s.shown - 1) * FRAME_MS);
        if (s.paused) delay(FRAME_MS);
        else if (ticks() < want) delay(want - ticks());
    }
    buttons_read(g.gpio_fd, &g.read_buffer);
    take_sound_buttons(g, g.read_buffer & PAD_MASK);
    return g.read_buffer & PAD_MASK;
}

void advance(Game& g, const NetSetup& net) {
    if (s.paused || s.help_guessed) return;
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
    uint8_t intent = intent_of(read_local_pad(g));
    const bool select = (intent & INTENT_HELP) != 0;
    if (s.hide_select) {
        if (!select) s.hide_select = false;
        intent &= static_cast<uint8_t>(~INTENT_HELP);
    }
    s.select_was_down = select;
    const int64_t f = s.shown + net.input_delay;
    if (s.me == 0 && f == TAKE_OVER_FRAME) intent |= INTENT_HAND_OVER;
    at(s.local, f) = intent;
    s.local_known = f;
}

// While the help screen is up, either player closes it with the help button
// (released since, and pressed again).
void watch_help(Game& g) {
    const bool select = (intent_of(read_local_pad(g)) & INTENT_HELP) != 0;
    if (!select) s.select_released_in_pause = true;
    if (select && s.select_released_in_pause) {
        Message m{};
        m.type = MessageType::resume;
        m.frame = static_cast<uint32_t>(s.pause_at);
        send(m, true);
        s.paused = false;
        s.resumed_at = s.pause_at;
        s.hide_select = true;
        play_effect(g, Effect::help_closed, g.last_tick);
    }
}

// --- Start ---------------------------------------------------------------------

uint32_t rules_version_claimed(const NetSetup& net) {
    return net.claimed_rules_version ? net.claimed_rules_version : RULES_VERSION;
}

std::string versions(uint32_t rules, uint32_t params) {
    char text[96];
    snprintf(text, sizeof text, "rules version %" PRIu32 " (ballistics parameters %08" PRIx32 ")", rules, params);
    return text;
}

// Waits for the link, or for a greeting (of one of the types asked for: the
// other machine's inputs may come first, and are sent again later anyway).
bool wait_for(NetEventKind kind, Message* m, uint32_t wait_ms, Game& g,
              MessageType want = MessageType::hello, MessageType or_want = MessageType::hello) {
    static NetEvent e;
    const uint32_t until = now_ms() + wait_ms;
    for (;;) {
        if (stop_signalled()) return false;
        if (wait_ms && static_cast<int32_t>(until - now_ms()) <= 0) return false;
        // Keep the window alive meanwhile: its events are read with the pad.
        buttons_read(g.gpio_fd, &g.read_buffer);
        if (!net_poll(50, e)) continue;
        if (e.kind == NetEventKind::disconnected) return false;
        if (e.kind == kind && kind != NetEventKind::received) return true;
        if (e.kind == NetEventKind::received && kind == NetEventKind::received &&
            decode_message(e.bytes, e.size, *m) && (m->type == want || m->type == or_want))
            return true;
    }
}

// The handshake: the same rules and table on both machines, and the host's seed.
int greet(Game& g, const NetSetup& net, uint32_t& seed) {
    const char* me = g.setup.program;
    std::string error;
    if (!net_available(error)) {
        fprintf(stderr, "%s: %s\n", me, error.c_str());
        return 1;
    }
    Message hello{};
    hello.protocol = NET_PROTOCOL;
    hello.rules_version = rules_version_claimed(net);
    hello.params_hash = ballistics_params_hash();
    if (net.hosting) {
        if (!net_listen(net.port, error)) {
            fprintf(stderr, "%s: %s\n", me, error.c_str());
            return 1;
        }
        std::string line = "waiting on port " + std::to_string(net_port()) + " (this machine:";
        for (const std::string& a : net_local_addresses()) line += " " + a;
        line += ")";
        say(line.c_str());
        screen_title(line.c_str());
        if (!wait_for(NetEventKind::connected, nullptr, net.wait_ms, g)) {
            fprintf(stderr, "%s: no player joined\n", me);
            return 1;
        }
        Message theirs{};
        if (!wait_for(NetEventKind::received, &theirs, GREETING_WAIT_MS, g) || theirs.type != MessageType::hello) {
            fprintf(stderr, "%s: the other machine did not say who it is\n", me);
            return 1;
        }
        if (theirs.protocol != NET_PROTOCOL || theirs.rules_version != hello.rules_version ||
            theirs.params_hash != hello.params_hash) {
            Message refuse = hello;
            refuse.type = MessageType::refuse;
            send(refuse, true);
            net_close(500);
            fprintf(stderr, "%s: the other player's game plays %s; this one plays %s\n", me,
                    versions(theirs.rules_version, theirs.params_hash).c_str(),
                    versions(hello.rules_version, hello.params_hash).c_str());
            return 2;
        }
        Message welcome = hello;
        welcome.type = MessageType::welcome;
        welcome.seed = seed;
        send(welcome, true);
        net_flush();
    } else {
        if (!net_connect(net.host.c_str(), net.port, error)) {
            fprintf(stderr, "%s: %s\n", me, error.c_str());
            return 1;
        }
        if (!wait_for(NetEventKind::connected, nullptr, net.wait_ms ? net.wait_ms : GREETING_WAIT_MS, g)) {
            fprintf(stderr, "%s: cannot reach %s:%u\n", me, net.host.c_str(), net.port);
            return 1;
        }
        hello.type = MessageType::hello;
        send(hello, true);
        net_flush();
        Message theirs{};
        if (!wait_for(NetEventKind::received, &theirs, GREETING_WAIT_MS, g, MessageType::welcome,
                      MessageType::refuse)) {
            fprintf(stderr, "%s: the host did not answer\n", me);
            return 1;
        }
        if (theirs.type == MessageType::refuse || theirs.protocol != NET_PROTOCOL ||
            theirs.rules_version != hello.rules_version || theirs.params_hash != hello.params_hash) {
            net_close(200);
            fprintf(stderr, "%s: the other player's game plays %s; this one plays %s\n", me,
                    versions(theirs.rules_version, theirs.params_hash).c_str(),
                    versions(hello.rules_version, hello.params_hash).c_str());
            return 2;
        }
        seed = theirs.seed;
    }
    std::string line = "playing against " + net_peer_address() + " as player " + (net.hosting ? "1" : "2");
    say(line.c_str());
    screen_title(line.c_str());
    return -1;
}

// The other machine can play up to the last frame only with my inputs for
// it, and a machine whose link closes drops what it received but had not yet
// read. So before the link closes my inputs go out again until the other says
// it holds them up to that frame, or it has gone, or a second has passed.
void linger_until_held(int64_t through) {
    const uint32_t until = now_ms() + 1000;
    while (!s.remote_gone && s.remote_acked < through && static_cast<int32_t>(until - now_ms()) > 0) {
        send_inputs();
        net_flush();
        receive(5);
    }
}

// Leaving, however it comes: the other machine hears of it with my last inputs.
void say_goodbye() {
    send(inputs_from(MessageType::bye, std::max<int64_t>(s.remote_acked + 1, 1), s.confirmed), true);
    net_close(500);
}

void goodbye_at_exit() {
    if (current && s.ending == Ending::playing) say_goodbye();
}

void report(const char* me) {
    const double seconds = std::max(uint32_t{1}, now_ms() - s.stats.start_ms) / 1000.0;
    fprintf(stderr,
            "%s: network: %" PRId64 " frames confirmed in %.1f s; %" PRId64 " rollbacks (%.1f a "
            "second), the longest %" PRId64 " frames; %" PRId64 " stalls, %.1f s in all; sent %.0f "
            "bytes a second, received %.0f\n",
            me, s.confirmed, seconds, s.stats.rollbacks, s.stats.rollbacks / seconds,
            s.stats.longest_rollback, s.stats.stalls, s.stats.stalled_ms / 1000.0,
            s.stats.bytes_sent / seconds, s.stats.bytes_received / seconds);
}

}  // namespace

int run_network_match(Game& g, const NetSetup& net) {
    s = Session{};
    s.net = &net;
    s.me = net.hosting ? 0 : 1;
    s.remote_leaves_after = -1;
    s.resumed_at = s.resume_asked = -1;
    uint32_t seed = g.seed;
    const int greeted = greet(g, net, seed);
    if (greeted >= 0) return greeted;
    current = &g;
    atexit(goodbye_at_exit);

    // The agreed match, on the timeline that starts at FRAME_MS.
    setup_match(g.match, seed, *g.table);
    g.seed = seed;
    g.pad = fresh_pad();
    g.last_tick = 0;
    g.frame = 0;
    g.input = FrameInput{};
    g.input.now = FRAME_MS;
    g.sound_origin = FRAME_MS;
    if (g.setup.record_path) {
        static Recorder recorder;
        const RecordingHeader header{RECORDING_FORMAT, RULES_VERSION, seed,
                                     static_cast<uint64_t>(time(nullptr)), FRAME_MS};
        std::string error;
        if (open_recording(recorder, g.setup.record_path, header, g.setup.record_sync, error))
            g.recorder = &recorder;
        else
            fprintf(stderr, "%s: %s; the match is not recorded\n", g.setup.program, error.c_str());
    }
    if (g.setup.trace) write_trace_line(g.setup.trace, g, g.setup.trace_events);
    if (startup_finished(g)) end(Ending::quit, 0);

    for (int64_t f = 1; f <= net.input_delay; ++f)
        at(s.local, f) = (s.me == 0 && f == TAKE_OVER_FRAME) ? INTENT_HAND_OVER : 0;
    s.local_known = net.input_delay;
    s.stats.start_ms = s.last_heard_ms = now_ms();
    uint32_t next_tick = now_ms();

    while (s.ending == Ending::playing) {
        receive(0);
        if (static_cast<int32_t>(now_ms() - s.last_heard_ms) > static_cast<int32_t>(NET_LOST_AFTER_MS)) {
            end(Ending::lost, s.confirmed);
            break;
        }
        if (stop_signalled()) {
            end(Ending::quit, s.confirmed);
            break;
        }
        confirm(g, net);
        if (s.ending != Ending::playing) break;

        const bool due = !net.paced || static_cast<int32_t>(now_ms() - next_tick) >= 0;
        if (due) {
            if (s.paused) {
                watch_help(g);
            } else {
                // Guessed again every frame: what came since may change the guess,
                // or end a guessed help screen.
                advance(g, net);
                show_newest(g, net.show_predicted);
            }
            send_inputs();
            net_flush();
            // The machine ahead of the other slows a little until they meet.
            const int64_t behind_by = net_round_trip_ms() / 2 / FRAME_MS;
            const bool ahead = s.shown > s.remote_frame + behind_by + 1;
            next_tick += FRAME_MS + (ahead ? SLOWER_MS : 0);
            if (static_cast<int32_t>(now_ms() - next_tick) > static_cast<int32_t>(5 * FRAME_MS))
                next_tick = now_ms();   // far behind (a stall): no rush to catch up
        }
        // Wait for the other machine or the next frame, whichever comes first.
        const int32_t until_tick = net.paced ? static_cast<int32_t>(next_tick - now_ms()) : 0;
        const bool stuck = s.paused || s.help_guessed || s.shown - s.confirmed >= NET_MAX_AHEAD;
        receive(static_cast<uint32_t>(std::clamp<int32_t>(net.paced ? until_tick : (stuck ? 5 : 0), 0, 50)));
    }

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
    if (s.ending == Ending::quit || s.ending == Ending::left) linger_until_held(s.ended_at);
    if (s.ending == Ending::quit || s.ending == Ending::desync) say_goodbye();
    else net_close(200);
    current = nullptr;
    report(me);
    return s.ending == Ending::desync ? 5 : 0;
}
