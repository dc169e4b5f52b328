/*
 * greet makes the link and settles whether the two games may play each other. The host listens,
 * reads the guest's hello and answers with a welcome carrying the seed, or with a refusal; the
 * guest connects, sends its hello and takes the seed from the answer. Both sides block in
 * wait_for, which reads the pad between network polls, and both judge the match with same_game.
 * Failures of the link return 1, differing games 2.
 */
#include "shell/net_greeting.hpp"

#include <cinttypes>
#include <cstdio>
#include <string>

#include "platform/buttons.hpp"
#include "platform/network.hpp"
#include "platform/screen.hpp"
#include "shell/net_match.hpp"
#include "shell/shell.hpp"
#include "sim/rules_version.hpp"

namespace {

constexpr uint32_t GREETING_WAIT_MS = 5000;

uint32_t now_ms() { return net_clock_ms(); }

// Flushed at once, since output to a pipe or file would otherwise stay buffered while the program
// waits.
void say(const char* line) {
    fflush(stdout);
    printf("%s\n", line);
    fflush(stdout);
}

// A claim of 0 means none was made: 0 gives RULES_VERSION, while 7 would be sent and compared as
// 7.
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
bool wait_for(NetEventKind kind, Message* m, uint32_t wait_ms, WaitingPad pad,
              MessageType want = MessageType::hello, MessageType or_want = MessageType::hello) {
    static NetEvent e;
    const uint32_t until = now_ms() + wait_ms;
    for (;;) {
        if (stop_signalled()) return false;
        // A wait_ms of 0 waits without limit. The signed difference keeps the deadline right when
        // the clock wraps: until 0x10 and now 0xFFFFFFF0 give 32 ms left, not a time long past. A
        // poll already begun may overrun the deadline a little.
        if (wait_ms && static_cast<int32_t>(until - now_ms()) <= 0) return false;
        // Keep the window alive meanwhile: its events are read with the pad.
        buttons_read(pad.fd, pad.word);
        if (!net_poll(50, e)) continue;
        if (e.kind == NetEventKind::disconnected) return false;
        if (e.kind == kind && kind != NetEventKind::received) return true;
        // m is touched only when a message is waited for, so waits for the link may pass nullptr.
        // Messages of other types are dropped and the wait goes on, so after a false return m may
        // hold one of them.
        if (e.kind == NetEventKind::received && kind == NetEventKind::received &&
            decode_message(e.bytes, e.size, *m) && (m->type == want || m->type == or_want))
            return true;
    }
}

bool same_game(const Message& theirs, const Message& mine) {
    return theirs.protocol == mine.protocol && theirs.rules_version == mine.rules_version &&
           theirs.params_hash == mine.params_hash;
}

// The one line both machines say when their games differ.
void say_versions_differ(const char* program, const Message& theirs, const Message& mine) {
    fprintf(stderr, "%s: the other player's game plays %s; this one plays %s\n", program,
            versions(theirs.rules_version, theirs.params_hash).c_str(),
            versions(mine.rules_version, mine.params_hash).c_str());
}

}  // namespace

// seed is read on the host and overwritten on the guest, there only once the games are known to
// match.
int greet(const NetSetup& net, const char* me, WaitingPad pad, LinkCount& count, uint32_t& seed) {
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
        if (!wait_for(NetEventKind::connected, nullptr, net.wait_ms, pad)) {
            fprintf(stderr, "%s: no player joined\n", me);
            return 1;
        }
        Message theirs{};
        if (!wait_for(NetEventKind::received, &theirs, GREETING_WAIT_MS, pad) || theirs.type != MessageType::hello) {
            fprintf(stderr, "%s: the other machine did not say who it is\n", me);
            return 1;
        }
        if (!same_game(theirs, hello)) {
            // The refusal is a copy of hello, so it carries this side's versions and the guest can
            // print both in its own line.
            Message refuse = hello;
            refuse.type = MessageType::refuse;
            send_message(count, refuse, true);
            net_close(500);
            say_versions_differ(me, theirs, hello);
            return 2;
        }
        Message welcome = hello;
        welcome.type = MessageType::welcome;
        welcome.seed = seed;
        send_message(count, welcome, true);
        net_flush();
    } else {
        if (!net_connect(net.host.c_str(), net.port, error)) {
            fprintf(stderr, "%s: %s\n", me, error.c_str());
            return 1;
        }
        // The guest turns 0 into GREETING_WAIT_MS, because wait_for would take it as no limit; the
        // host passes 0 on and waits for a player as long as it takes.
        if (!wait_for(NetEventKind::connected, nullptr, net.wait_ms ? net.wait_ms : GREETING_WAIT_MS, pad)) {
            fprintf(stderr, "%s: cannot reach %s:%u\n", me, net.host.c_str(), net.port);
            return 1;
        }
        hello.type = MessageType::hello;
        send_message(count, hello, true);
        net_flush();
        Message theirs{};
        if (!wait_for(NetEventKind::received, &theirs, GREETING_WAIT_MS, pad, MessageType::welcome,
                      MessageType::refuse)) {
            fprintf(stderr, "%s: the host did not answer\n", me);
            return 1;
        }
        // Even a welcome is compared, so the guest doesn't rely on the host's verdict alone before
        // it takes the seed.
        if (theirs.type == MessageType::refuse || !same_game(theirs, hello)) {
            net_close(200);
            say_versions_differ(me, theirs, hello);
            return 2;
        }
        seed = theirs.seed;
    }
    std::string line = "playing against " + net_peer_address() + " as player " + (net.hosting ? "1" : "2");
    say(line.c_str());
    screen_title(line.c_str());
    return -1;
}
