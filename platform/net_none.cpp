// A build without network play: every call says so.
#include <time.h>

#include "platform/network.hpp"

// Listening and connecting fail through net_available, which supplies their message; polling and
// sending do nothing, and only the clock does real work.
bool net_available(std::string& why) {
    why = "this build of the game has no network play";
    return false;
}
bool net_listen(uint16_t, std::string& error) { return net_available(error); }
uint16_t net_port() { return 0; }
std::vector<std::string> net_local_addresses() { return {}; }
bool net_connect(const char*, uint16_t, std::string& error) { return net_available(error); }
bool net_poll(uint32_t, NetEvent& event) {
    // Returns at once whatever the timeout, so a polling loop is not paced here.
    event.kind = NetEventKind::none;
    return false;
}
void net_send(uint8_t, const uint8_t*, size_t, bool) {}
void net_flush() {}
void net_close(uint32_t) {}
std::string net_peer_address() { return ""; }
uint32_t net_round_trip_ms() { return 0; }
uint32_t net_clock_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    // The 64-bit sum is cut to its low 32 bits, so it wraps about every 49.7 days; 5 s and
    // 250000000 ns give 5250.
    return static_cast<uint32_t>(static_cast<uint64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000);
}
