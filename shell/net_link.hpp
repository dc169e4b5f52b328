// The game's messages on the link to the other machine, and what they cost.
#pragma once
#include <cstdint>

#include "shell/net_protocol.hpp"

struct LinkCount {
    uint64_t bytes_sent = 0, bytes_received = 0;
};

// Inputs go unreliably (each packet carries all the other still lacks), the
// rest reliably.
void send_message(LinkCount& count, const Message& m, bool reliable);
