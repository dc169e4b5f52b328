/*
 * Pad words become one-byte intents, which are kept by frame, exchanged, and joined again into the
 * single word a frame is played from. inputs_from packs the local ring for sending, and
 * take_inputs files what arrives and moves remote_known on. other_input reads that ring or falls
 * back on a guess.
 */
#include "shell/net_inputs.hpp"

#include <algorithm>

#include "platform/pad.hpp"
#include "shell/pad_state.hpp"

uint8_t intent_of(uint32_t word) {
    auto down = [&](PadBit b) { return (word >> b) & 1u; };
    uint8_t i = 0;
    for (PadBit b : P1_PLUS)
        if (down(b)) i |= INTENT_PLUS;
    for (PadBit b : P1_MINUS)
        if (down(b)) i |= INTENT_MINUS;
    if (down(P2_PLUS)) i |= INTENT_PLUS;
    if (down(P2_MINUS)) i |= INTENT_MINUS;
    if (down(P1_JUMP) || down(P2_JUMP)) i |= INTENT_JUMP;
    if (down(P1_TO_COMPUTER) || down(P2_TO_COMPUTER)) i |= INTENT_HAND_OVER;
    if (down(QUIT)) i |= INTENT_QUIT;
    if (down(HELP)) i |= INTENT_HELP;
    return i;
}

uint32_t match_word(uint8_t host, uint8_t guest) {
    uint32_t w = 0;
    if (host & INTENT_PLUS) w |= pad_bit(PAD_LEFT);
    if (host & INTENT_MINUS) w |= pad_bit(PAD_UP);
    if (host & INTENT_JUMP) w |= pad_bit(P1_JUMP);
    if (host & INTENT_HAND_OVER) w |= pad_bit(P1_TO_COMPUTER);
    if (guest & INTENT_PLUS) w |= pad_bit(P2_PLUS);
    if (guest & INTENT_MINUS) w |= pad_bit(P2_MINUS);
    if (guest & INTENT_JUMP) w |= pad_bit(P2_JUMP);
    if (guest & INTENT_HAND_OVER) w |= pad_bit(P2_TO_COMPUTER);
    if ((host | guest) & INTENT_QUIT) w |= pad_bit(QUIT);
    if ((host | guest) & INTENT_HELP) w |= pad_bit(HELP);
    return w;
}

uint32_t word_for(const InputQueues& q, int64_t frame, uint8_t other) {
    const uint8_t mine = ring_at(q.local, frame);
    // The host's intent goes first on both machines, so both build the same word for a frame.
    return q.me == 0 ? match_word(mine, other) : match_word(other, mine);
}

uint8_t other_input(InputQueues& q, int64_t frame) {
    if (frame <= q.remote_known) return ring_at(q.remote, frame);
    // The guess is kept so that it can be compared with the true input once that arrives.
    ring_at(q.guessed, frame) = q.last_remote;
    ring_at(q.was_guessed, frame) = 1;
    return q.last_remote;
}

Message inputs_from(const InputQueues& q, MessageType type, int64_t first, int64_t frame) {
    Message m{};
    m.type = type;
    // With local_known 10, first 8 gives 3 inputs and first 11 gives none.
    const int64_t count = std::clamp<int64_t>(q.local_known - first + 1, 0, NET_MAX_INPUTS);
    m.first = static_cast<uint32_t>(first);
    m.count = static_cast<uint8_t>(count);
    for (int64_t i = 0; i < count; ++i) m.intents[i] = ring_at(q.local, first + i);
    m.ack = static_cast<uint32_t>(q.remote_known);
    m.frame = static_cast<uint32_t>(frame);
    return m;
}

void take_inputs(InputQueues& q, const Message& m, int64_t confirmed) {
    for (int i = 0; i < m.count; ++i) {
        const int64_t f = int64_t{m.first} + i;
        // With remote_known 5, a packet of frames 4 to 7 adds 6 and 7; one starting at 7 adds
        // nothing.
        if (f != q.remote_known + 1) continue;           // known already, or after a gap
        // With confirmed 10, frame 265 still fits, but 266 would land in frame 10's slot.
        if (f > confirmed + NET_RING - 1) break;          // nowhere to keep it
        ring_at(q.remote, f) = m.intents[i];
        q.remote_known = f;
        q.last_remote = m.intents[i];
    }
    // Only what was sent can be acknowledged.
    if (m.ack > q.remote_acked) q.remote_acked = std::min<int64_t>(m.ack, q.local_known);
    q.remote_frame = m.frame;
}
