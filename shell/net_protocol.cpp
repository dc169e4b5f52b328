/*
 * Turns a Message into bytes and back. The first byte is the type, which picks the layout of the
 * rest; encode_message and decode_message walk the same fields in the same order, so a change to
 * one needs the same change in the other and in the size constants. The ballistics parameters are
 * hashed here too, giving a value that fits the greeting's params_hash.
 */
#include "shell/net_protocol.hpp"

#include <cstring>

#include "ballistics/table_file.hpp"

namespace {

// Lowest byte first, whatever the machine's own order, and p moves past what was written: 0x0102
// in 2 bytes goes out as 02, 01.
void put(uint8_t*& p, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) *p++ = static_cast<uint8_t>(v >> (8 * i));
}

uint64_t get(const uint8_t*& p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(*p++) << (8 * i);
    return v;
}

// Sizes include the type byte. INPUTS_FIXED leaves out the intents: a packet with 3 of them is 14
// + 3 = 17 bytes.
constexpr size_t INPUTS_FIXED = 1 + 4 + 1 + 4 + 4;
constexpr size_t GREETING = 1 + 4 + 2 + 4 + 4 + 4;
constexpr size_t FRAME_ONLY = 1 + 4;
constexpr size_t HASH = 1 + 4 + 8;

}  // namespace

size_t encode_message(const Message& m, uint8_t* out) {
    uint8_t* p = out;
    put(p, static_cast<uint8_t>(m.type), 1);
    switch (m.type) {
        case MessageType::inputs:
        case MessageType::bye:
            put(p, m.first, 4);
            put(p, m.count, 1);
            // The count is not checked here; the caller must keep it within NET_MAX_INPUTS.
            memcpy(p, m.intents, m.count);
            p += m.count;
            put(p, m.ack, 4);
            put(p, m.frame, 4);
            break;
        case MessageType::hello:
        case MessageType::welcome:
        case MessageType::refuse:
            put(p, NET_MAGIC, 4);
            put(p, m.protocol, 2);
            put(p, m.rules_version, 4);
            put(p, m.params_hash, 4);
            put(p, m.seed, 4);
            break;
        case MessageType::resume:
        case MessageType::desync:
            put(p, m.frame, 4);
            break;
        case MessageType::hash:
            put(p, m.frame, 4);
            put(p, m.hash, 8);
            break;
    }
    return static_cast<size_t>(p - out);
}

bool decode_message(const uint8_t* bytes, size_t size, Message& m) {
    if (size < 1) return false;
    const uint8_t* p = bytes;
    const uint8_t type = static_cast<uint8_t>(get(p, 1));
    m = Message{};
    m.type = static_cast<MessageType>(type);
    switch (m.type) {
        case MessageType::inputs:
        case MessageType::bye: {
            if (size < INPUTS_FIXED) return false;
            m.first = static_cast<uint32_t>(get(p, 4));
            m.count = static_cast<uint8_t>(get(p, 1));
            // The count byte can say up to 255, so it is held against the real size and the array
            // before the copy.
            if (size != INPUTS_FIXED + m.count || m.count > NET_MAX_INPUTS) return false;
            // A goodbye may carry no inputs.
            if (m.count == 0 && m.type == MessageType::inputs) return false;
            memcpy(m.intents, p, m.count);
            p += m.count;
            for (int i = 0; i < m.count; ++i)
                if (m.intents[i] & ~INTENT_ALL) return false;
            m.ack = static_cast<uint32_t>(get(p, 4));
            m.frame = static_cast<uint32_t>(get(p, 4));
            // Frames count from 1, and the upper bound keeps first + count - 1 within
            // NET_MAX_FRAME; ack and frame may be 0.
            if (m.first < 1 || m.first > NET_MAX_FRAME - NET_MAX_INPUTS || m.ack > NET_MAX_FRAME ||
                m.frame > NET_MAX_FRAME)
                return false;
            return true;
        }
        case MessageType::hello:
        case MessageType::welcome:
        case MessageType::refuse:
            // The size is tested first, so get reads only bytes that are there. The versions are
            // not compared here.
            if (size != GREETING || get(p, 4) != NET_MAGIC) return false;
            m.protocol = static_cast<uint16_t>(get(p, 2));
            m.rules_version = static_cast<uint32_t>(get(p, 4));
            m.params_hash = static_cast<uint32_t>(get(p, 4));
            m.seed = static_cast<uint32_t>(get(p, 4));
            return true;
        case MessageType::resume:
        case MessageType::desync:
            if (size != FRAME_ONLY) return false;
            m.frame = static_cast<uint32_t>(get(p, 4));
            return m.frame >= 1 && m.frame <= NET_MAX_FRAME;
        case MessageType::hash:
            if (size != HASH) return false;
            m.frame = static_cast<uint32_t>(get(p, 4));
            m.hash = get(p, 8);
            return m.frame >= 1 && m.frame <= NET_MAX_FRAME;
    }
    // A type byte outside the enum matches no case and ends here.
    return false;
}

// FNV-1a, 32 bits, over the parameters as they lie in memory, so their order and byte layout count
// as well as their values.
uint32_t ballistics_params_hash() {
    uint8_t bytes[sizeof table_params];
    memcpy(bytes, table_params, sizeof bytes);
    uint32_t h = 0x811c9dc5u;
    for (uint8_t b : bytes) h = (h ^ b) * 0x01000193u;
    return h;
}
