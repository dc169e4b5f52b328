/*
 * Encodes a message, counts its bytes as sent, and lets reliable choose both channel and delivery.
 */
#include "shell/net_link.hpp"

#include "platform/network.hpp"

void send_message(LinkCount& count, const Message& m, bool reliable) {
    uint8_t bytes[NET_MESSAGE_MAX_BYTES];
    const size_t n = encode_message(m, bytes);
    count.bytes_sent += n;
    net_send(reliable ? NET_CHANNEL_CONTROL : NET_CHANNEL_INPUTS, bytes, n, reliable);
}
