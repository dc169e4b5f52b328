// The network link over ENet: UDP with a reliable channel beside the plain
// one, checksums on every datagram, one peer per host. ENet's memory comes
// from a pool set up before the match, so a match allocates nothing as it
// goes.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <time.h>

#include <cstdlib>
#include <cstring>

#include "platform/network.hpp"

namespace {

ENetHost* host = nullptr;
ENetPeer* peer = nullptr;

// Fixed blocks handed out and taken back; beyond the pool, the C heap.
constexpr size_t BLOCK = 1536, BLOCKS = 1024;
alignas(16) uint8_t arena[BLOCK * BLOCKS];
void* free_list = nullptr;
bool pool_ready = false;

void* pool_malloc(size_t size) {
    if (size <= BLOCK && free_list) {
        void* p = free_list;
        free_list = *static_cast<void**>(p);
        return p;
    }
    return malloc(size);
}

void pool_free(void* p) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    if (b >= arena && b < arena + sizeof arena) {
        *static_cast<void**>(p) = free_list;
        free_list = p;
        return;
    }
    free(p);
}

// ENet drops unreliable packets at the sender when it sees loss, to ease a
// congested link. The game's inputs are a few bytes every frame and each
// packet carries every unacknowledged one again, so dropping them only
// silences the machine: the throttle stays fully open.
//
// ENet also gives a peer up when a reliable packet goes unacknowledged for
// some seconds, which a lossy link brings about now and then in a long match
// even while the inputs still get through; whether the other machine is
// still there is the game's to say (it hears from it every frame), so ENet
// waits a long time.
void keep_link_open(ENetPeer* p) {
    enet_peer_throttle_configure(p, ENET_PEER_PACKET_THROTTLE_INTERVAL, 0, 0);
    p->packetThrottle = ENET_PEER_PACKET_THROTTLE_SCALE;
    enet_peer_timeout(p, 4096, 60000, 120000);
}

bool start_enet(std::string& error) {
    if (!pool_ready) {
        for (size_t i = BLOCKS; i-- > 0;) pool_free(arena + i * BLOCK);
        ENetCallbacks callbacks{};
        callbacks.malloc = pool_malloc;
        callbacks.free = pool_free;
        if (enet_initialize_with_callbacks(ENET_VERSION, &callbacks) != 0) {
            error = "the network library did not start";
            return false;
        }
        atexit(enet_deinitialize);
        pool_ready = true;
    }
    return true;
}

}  // namespace

bool net_available(std::string&) { return true; }

bool net_listen(uint16_t port, std::string& error) {
    if (!start_enet(error)) return false;
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = port;
    host = enet_host_create(&address, 1, 2, 0, 0);
    if (!host) {
        error = "cannot listen on port " + std::to_string(port) + " (is another game using it?)";
        return false;
    }
    host->checksum = enet_crc32;
    return true;
}

uint16_t net_port() {
    if (!host) return 0;
    // Port 0 asks for any free port: the socket says which it got.
    ENetAddress address{};
    if (enet_socket_get_address(host->socket, &address) == 0) return address.port;
    return host->address.port;
}

std::vector<std::string> net_local_addresses() {
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        char text[INET_ADDRSTRLEN];
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) out.push_back(text);
    }
    freeifaddrs(list);
    return out;
}

bool net_connect(const char* name, uint16_t port, std::string& error) {
    if (!start_enet(error)) return false;
    host = enet_host_create(nullptr, 1, 2, 0, 0);
    if (!host) {
        error = "cannot open a network socket";
        return false;
    }
    host->checksum = enet_crc32;
    ENetAddress address{};
    if (enet_address_set_host(&address, name) != 0) {
        error = std::string("no such host \"") + name + "\"";
        return false;
    }
    address.port = port;
    peer = enet_host_connect(host, &address, 2, 0);
    if (!peer) {
        error = "cannot start a connection";
        return false;
    }
    return true;
}

bool net_poll(uint32_t timeout_ms, NetEvent& out) {
    out.kind = NetEventKind::none;
    if (!host) return false;
    ENetEvent e;
    // Events of another peer than the one in the match (a second player
    // trying to join) are turned away.
    while (enet_host_service(host, &e, timeout_ms) > 0) {
        timeout_ms = 0;
        switch (e.type) {
            case ENET_EVENT_TYPE_CONNECT:
                if (peer && e.peer != peer) {
                    enet_peer_reset(e.peer);
                    continue;
                }
                peer = e.peer;
                keep_link_open(peer);
                out.kind = NetEventKind::connected;
                return true;
            case ENET_EVENT_TYPE_RECEIVE: {
                const bool ours = e.peer == peer && e.packet->dataLength <= NET_MAX_PACKET;
                if (ours) {
                    out.kind = NetEventKind::received;
                    out.channel = e.channelID;
                    out.size = e.packet->dataLength;
                    memcpy(out.bytes, e.packet->data, out.size);
                }
                enet_packet_destroy(e.packet);
                if (ours) return true;
                continue;
            }
            case ENET_EVENT_TYPE_DISCONNECT:
                if (e.peer != peer) continue;
                peer = nullptr;
                out.kind = NetEventKind::disconnected;
                return true;
            default: continue;
        }
    }
    return false;
}

void net_send(uint8_t channel, const uint8_t* bytes, size_t size, bool reliable) {
    if (!peer) return;
    ENetPacket* p = enet_packet_create(bytes, size, reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED);
    if (p && enet_peer_send(peer, channel, p) != 0) enet_packet_destroy(p);
}

void net_flush() {
    if (host) enet_host_flush(host);
}

void net_close(uint32_t wait_ms) {
    if (!host) return;
    if (peer) {
        // Whatever reliable packets are queued go before the goodbye.
        enet_peer_disconnect_later(peer, 0);
        const uint32_t until = net_clock_ms() + wait_ms;
        ENetEvent e;
        while (peer && static_cast<int32_t>(until - net_clock_ms()) > 0 &&
               enet_host_service(host, &e, 10) >= 0) {
            if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
            if (e.type == ENET_EVENT_TYPE_DISCONNECT) peer = nullptr;
        }
        if (peer) enet_peer_reset(peer);
        peer = nullptr;
    }
    enet_host_flush(host);
    enet_host_destroy(host);
    host = nullptr;
}

std::string net_peer_address() {
    if (!peer) return "";
    char text[64];
    if (enet_address_get_host_ip(&peer->address, text, sizeof text) != 0) return "";
    return std::string(text) + ":" + std::to_string(peer->address.port);
}

uint32_t net_round_trip_ms() { return peer ? peer->roundTripTime : 0; }

uint32_t net_clock_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint32_t>(static_cast<uint64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000);
}
