// The start of a network match: the link made, and the two machines' games
// compared (the same protocol, rules and ballistics table) before the host
// hands the guest the match's seed.
#pragma once
#include <cstdint>

#include "shell/net_link.hpp"

struct NetSetup;

// The pad the waiting machine keeps reading, so that a window stays alive.
struct WaitingPad {
    int fd;
    uint32_t* word;
};

// -1 when the two machines may play, seed then the match's (the host's
// own, the one the host gave the guest); otherwise the exit status, with
// one line on standard error beginning with program.
int greet(const NetSetup& net, const char* program, WaitingPad pad, LinkCount& count, uint32_t& seed);
