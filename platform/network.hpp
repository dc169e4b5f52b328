// The link to the other player's machine in a network match: one peer, two
// channels (0 unreliable, 1 reliable and ordered), over UDP. Packets come only
// from the peer the link was made with; anything else on the port is dropped
// below this interface.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint16_t NET_DEFAULT_PORT = 24642;
constexpr uint8_t NET_CHANNEL_INPUTS = 0, NET_CHANNEL_CONTROL = 1;
// No packet of the game is larger; a larger one is dropped unread.
constexpr size_t NET_MAX_PACKET = 1024;

enum class NetEventKind { none, connected, received, disconnected };

struct NetEvent {
    NetEventKind kind = NetEventKind::none;
    uint8_t channel = 0;
    size_t size = 0;                      // for received
    uint8_t bytes[NET_MAX_PACKET];
};

// False where this build has no network play (the message says so).
bool net_available(std::string& why);
// Waits for one player on port (0: any free port); false with a message.
bool net_listen(uint16_t port, std::string& error);
// The port listened on.
uint16_t net_port();
// This machine's addresses, for the waiting message.
std::vector<std::string> net_local_addresses();
// Starts connecting to host:port; the connection is made when net_poll says so.
bool net_connect(const char* host, uint16_t port, std::string& error);
// The next event, waiting up to timeout_ms for one; false when there was none.
bool net_poll(uint32_t timeout_ms, NetEvent& event);
void net_send(uint8_t channel, const uint8_t* bytes, size_t size, bool reliable);
// Sends what is queued now.
void net_flush();
// Ends the link: queued reliable packets go first, for up to wait_ms.
void net_close(uint32_t wait_ms);
// The peer's address and the round trip to it, as the link measures it.
std::string net_peer_address();
uint32_t net_round_trip_ms();
// A clock of real milliseconds, whatever clock the game runs on.
uint32_t net_clock_ms();
