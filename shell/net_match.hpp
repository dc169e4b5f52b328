// A match between two machines. Both run the whole match and exchange only
// what each player does: the host is player 1, the guest player 2. The match
// runs on a fixed timeline of FRAME_MS frames; each machine plays its own
// player's input at once, guesses the other's as the last it knows, and when
// the real one comes and differs, plays the frames since again from the last
// frame both inputs were known for (the confirmed frame). Only confirmed
// frames are recorded, traced and printed.
#pragma once
#include <cstdint>
#include <string>

struct Game;

constexpr int NET_MAX_AHEAD = 8;            // frames shown past the last confirmed one
constexpr int NET_MAX_INPUT_DELAY = 4;
constexpr uint32_t NET_LOST_AFTER_MS = 2500;     // reported within 3 seconds
constexpr int64_t NET_HASH_EVERY = 30;      // frames between two match hashes

struct NetSetup {
    bool hosting = false;
    uint16_t port = 0;                      // the host's port (hosting: 0 is any free one)
    std::string host;                       // joining: the host's name or address
    int input_delay = 0;                    // frames between a press and the frame it acts in
    bool paced = true;                      // real time (the window); false: as fast as the link goes
    bool show_predicted = true;             // draw the newest frame, guessed or not
    bool scripted = false;                  // the pad is a script on the timeline's clock (headless)
    uint32_t wait_ms = 0;                   // for the other machine at the start (0: for ever)
    // For tests: this machine's match goes wrong at this confirmed frame
    // (-1: never), or it claims another rules version (0: its own).
    int64_t spoil_at = -1;
    uint32_t claimed_rules_version = 0;
};

// Plays the network match (after start-up); returns the exit status.
int run_network_match(Game& game, const NetSetup& net);
