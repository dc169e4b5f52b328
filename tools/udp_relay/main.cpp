// udp-relay: a faulty link between two game processes on loopback, for the
// network tests. The joining game sends to --listen; each datagram goes on to
// --to (the host) and back, each way on its own, lost, delayed, jittered,
// duplicated or overtaken at the rates asked for, all drawn from --seed.
//
//   udp-relay --listen PORT --to PORT [--seed N] [--loss PCT] [--delay MS]
//             [--jitter MS] [--duplicate PCT] [--reorder PCT] [--corrupt PCT]
//             [--seconds S]
//
// A corrupted datagram has one of its bytes changed.
//
// It stops by itself after S seconds (default 120), or 10 seconds after the
// last datagram, and then prints what it forwarded.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <queue>
#include <string>
#include <vector>

namespace {

uint64_t now_us() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000 + static_cast<uint64_t>(t.tv_nsec) / 1000;
}

uint64_t rng_state = 1;
uint32_t next_random() {
    rng_state = rng_state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(rng_state >> 33);
}
bool chance(double pct) { return pct > 0 && next_random() % 10000 < pct * 100; }

struct Held {
    uint64_t due;
    uint64_t order;
    int toward;                   // 0: to the host, 1: back to the joining game
    std::vector<uint8_t> bytes;
    bool operator<(const Held& o) const { return due != o.due ? due > o.due : order > o.order; }
};

int udp_socket(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        perror("udp-relay: bind");
        exit(2);
    }
    return fd;
}

}  // namespace

int main(int argc, char** argv) {
    uint16_t listen_port = 0, to_port = 0;
    double loss = 0, duplicate = 0, reorder = 0, corrupt = 0, seconds = 120;
    uint32_t delay_ms = 0, jitter_ms = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const double v = atof(argv[i + 1]);
        if (name == "--listen") listen_port = static_cast<uint16_t>(v);
        else if (name == "--to") to_port = static_cast<uint16_t>(v);
        else if (name == "--seed") rng_state = static_cast<uint64_t>(v) * 2 + 1;
        else if (name == "--loss") loss = v;
        else if (name == "--delay") delay_ms = static_cast<uint32_t>(v);
        else if (name == "--jitter") jitter_ms = static_cast<uint32_t>(v);
        else if (name == "--duplicate") duplicate = v;
        else if (name == "--reorder") reorder = v;
        else if (name == "--corrupt") corrupt = v;
        else if (name == "--seconds") seconds = v;
        else {
            fprintf(stderr, "udp-relay: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (!listen_port || !to_port) {
        fprintf(stderr, "usage: udp-relay --listen PORT --to PORT [faults...]\n");
        return 2;
    }
    const int outside = udp_socket(listen_port);   // the joining game talks to this one
    const int inside = udp_socket(0);              // and the host hears it from this one
    sockaddr_in host{};
    host.sin_family = AF_INET;
    host.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    host.sin_port = htons(to_port);
    sockaddr_in joiner{};
    bool joined = false;

    std::priority_queue<Held> held;
    uint64_t order = 0, forwarded[2] = {0, 0}, dropped[2] = {0, 0}, doubled[2] = {0, 0};
    const uint64_t start = now_us(), stop = start + static_cast<uint64_t>(seconds * 1e6);
    uint64_t last_heard = start;
    auto hold = [&](int toward, const uint8_t* b, size_t n) {
        if (chance(loss)) {
            ++dropped[toward];
            return;
        }
        const int copies = chance(duplicate) ? 2 : 1;
        doubled[toward] += copies - 1;
        for (int c = 0; c < copies; ++c) {
            uint64_t due = now_us() + delay_ms * 1000ull;
            if (jitter_ms) due += (next_random() % (jitter_ms + 1)) * 1000ull;
            // An overtaken datagram waits a little longer than those behind it.
            if (chance(reorder)) due += (5 + next_random() % 20) * 1000ull;
            Held h{due, order++, toward, std::vector<uint8_t>(b, b + n)};
            if (n > 0 && chance(corrupt)) h.bytes[next_random() % n] ^= static_cast<uint8_t>(1 + next_random() % 255);
            held.push(h);
        }
    };
    uint8_t buf[65536];
    while (now_us() < stop && now_us() - last_heard < 10000000) {
        const uint64_t t = now_us();
        int timeout = 5;
        if (!held.empty()) timeout = held.top().due > t ? static_cast<int>((held.top().due - t) / 1000) : 0;
        pollfd fds[2] = {{outside, POLLIN, 0}, {inside, POLLIN, 0}};
        poll(fds, 2, timeout);
        if (fds[0].revents & POLLIN) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = recvfrom(outside, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n >= 0) {
                joiner = from;
                joined = true;
                last_heard = now_us();
                hold(0, buf, static_cast<size_t>(n));
            }
        }
        if (fds[1].revents & POLLIN) {
            const ssize_t n = recv(inside, buf, sizeof buf, 0);
            if (n >= 0) {
                last_heard = now_us();
                hold(1, buf, static_cast<size_t>(n));
            }
        }
        while (!held.empty() && held.top().due <= now_us()) {
            const Held& h = held.top();
            if (h.toward == 0) {
                sendto(inside, h.bytes.data(), h.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&host), sizeof host);
            } else if (joined) {
                sendto(outside, h.bytes.data(), h.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&joiner), sizeof joiner);
            }
            ++forwarded[h.toward];
            held.pop();
        }
    }
    printf("udp-relay: to the host %llu forwarded, %llu lost, %llu doubled; back %llu forwarded, "
           "%llu lost, %llu doubled\n",
           static_cast<unsigned long long>(forwarded[0]), static_cast<unsigned long long>(dropped[0]),
           static_cast<unsigned long long>(doubled[0]), static_cast<unsigned long long>(forwarded[1]),
           static_cast<unsigned long long>(dropped[1]), static_cast<unsigned long long>(doubled[1]));
    return 0;
}
