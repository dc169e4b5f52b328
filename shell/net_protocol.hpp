// The messages two machines exchange in a network match, and their bytes.
// Every message is checked for its exact size and for the range of every
// field before it is used; a packet that fails is dropped.
//
// Inputs travel unreliably, each packet carrying every input the other side
// has not acknowledged, so that a lost packet costs nothing; the handshake,
// the help screen's close, the match hashes and the goodbye travel reliably.
#pragma once
#include <cstddef>
#include <cstdint>

// A player's intent for one frame, from whichever keys or pad the player uses.
enum Intent : uint8_t {
    INTENT_PLUS = 1,              // crawl toward the lower left (+x)
    INTENT_MINUS = 2,             // crawl toward the upper right (-x)
    INTENT_JUMP = 4,
    INTENT_HAND_OVER = 8,         // to the computer, or back
    INTENT_QUIT = 16,
    INTENT_HELP = 32,
};
constexpr uint8_t INTENT_ALL = 63;

constexpr uint32_t NET_MAGIC = 0x4E545749;       // "IWTN"
constexpr uint16_t NET_PROTOCOL = 1;
constexpr int NET_MAX_INPUTS = 128;              // inputs one packet carries at most
constexpr uint32_t NET_MAX_FRAME = 0x7FFFFFFF;

enum class MessageType : uint8_t {
    inputs = 1,
    hello = 2,                    // guest to host: who I am
    welcome = 3,                  // host to guest: the match's seed
    refuse = 4,                   // host to guest: not the same game
    resume = 5,                   // the help screen of this frame is closed
    hash = 6,                     // the match after this confirmed frame
    desync = 7,                   // our matches differ at this frame
    bye = 8,                      // I am leaving after this frame (with my last inputs)
};

struct Message {
    MessageType type;
    // inputs and bye: intents for frames first .. first + count - 1
    uint32_t first;
    uint8_t count;
    uint8_t intents[NET_MAX_INPUTS];
    uint32_t ack;                 // inputs: the last frame of the receiver's I hold, and all before it
    uint32_t frame;               // inputs: my newest frame; resume, hash, desync, bye: the frame
    // hello, welcome, refuse
    uint16_t protocol;
    uint32_t rules_version;
    uint32_t params_hash;         // the ballistics table's parameters
    uint32_t seed;                // welcome
    uint64_t hash;                // hash
};

constexpr size_t NET_MESSAGE_MAX_BYTES = 1 + 4 + 1 + NET_MAX_INPUTS + 4 + 4;

// The bytes of a message; returns how many (at most NET_MESSAGE_MAX_BYTES).
size_t encode_message(const Message& m, uint8_t* out);
// False when the bytes are not a message of this game.
bool decode_message(const uint8_t* bytes, size_t size, Message& m);

// The hash of the ballistics table's parameters, which both machines must share.
uint32_t ballistics_params_hash();
