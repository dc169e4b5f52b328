// Arbitrary bytes as a packet from the other machine: the decoder either
// refuses them or yields a message whose every field is in range, and which
// encodes back to the very same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "shell/net_protocol.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Message m;
    if (!decode_message(data, size, m)) return 0;
    if (m.type == MessageType::inputs || m.type == MessageType::bye) {
        if (m.count > NET_MAX_INPUTS || m.first < 1 || m.first > NET_MAX_FRAME) abort();
        for (int i = 0; i < m.count; ++i)
            if (m.intents[i] & ~INTENT_ALL) abort();
    }
    uint8_t again[NET_MESSAGE_MAX_BYTES];
    const size_t n = encode_message(m, again);
    if (n != size || memcmp(again, data, size) != 0) abort();
    return 0;
}
