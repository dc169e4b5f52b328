// The two players' inputs in a network match, frame by frame: mine as I
// make them, the other's as they arrive, each in a ring of the frames in
// flight; the other's guessed as its last known where it has not come yet;
// and what each side holds of the other's (the acknowledgements), so that
// every packet carries what the other still lacks.
#pragma once
#include <cstdint>

#include "shell/net_protocol.hpp"

constexpr int NET_RING = 256;     // frames of inputs kept (far more than ever in flight)

struct InputQueues {
    int me;                       // 0 host (player 1), 1 guest (player 2)
    int64_t local_known;          // frames my input is known for
    int64_t remote_known;         // frames the other's is known for, all of them
    int64_t remote_acked;         // frames of mine the other holds, all of them
    int64_t remote_frame;         // the other's newest frame, as it last said
    uint8_t local[NET_RING], remote[NET_RING];
    uint8_t guessed[NET_RING];    // the other's input as last guessed for a frame shown
    uint8_t was_guessed[NET_RING];
    uint8_t last_remote;          // the other's latest known input: the guess
};

inline uint8_t& ring_at(uint8_t* ring, int64_t frame) { return ring[static_cast<size_t>(frame % NET_RING)]; }
inline uint8_t ring_at(const uint8_t* ring, int64_t frame) { return ring[static_cast<size_t>(frame % NET_RING)]; }

// What a player's keys mean for that player, whichever keys or pad it uses:
// either key set (or the gamepad) moves the player of this machine.
uint8_t intent_of(uint32_t word);
// The pad word the match reads in a frame: player 1's intent on player 1's
// buttons, player 2's on player 2's; quit and help from either.
uint32_t match_word(uint8_t host, uint8_t guest);
// The match's word for a frame, with my input and the other's as given.
uint32_t word_for(const InputQueues& q, int64_t frame, uint8_t other);
// The other's input for a frame: known, or guessed (and the guess noted).
uint8_t other_input(InputQueues& q, int64_t frame);

// My inputs from frame first on, as many as a packet carries, with what I
// hold of the other's and my newest frame.
Message inputs_from(const InputQueues& q, MessageType type, int64_t first, int64_t frame);
// The other's inputs that follow on from what I hold (those past `room`
// frames after `confirmed` have nowhere to go yet), and what it holds of mine.
void take_inputs(InputQueues& q, const Message& m, int64_t confirmed);
