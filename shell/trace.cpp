/*
 * Turns one frame's record and match state into a single JSON object on one line, and reduces the
 * back buffer to a 32-bit hash. The line writer takes the picture as a finished hash, so the
 * screen must be hashed before it is called. It prints the line in pieces straight to the stream,
 * and the helpers for players and events each add a fragment that is valid only at its place in
 * that sequence. Nothing is kept between calls.
 */
#include "shell/trace.hpp"

#include <cinttypes>

#include "render/render.hpp"

// Passing an earlier result as the hash continues it: hashing two pieces in turn equals hashing
// them joined. With n of 0 the hash comes back unchanged.
uint32_t fnv1a(const uint8_t* bytes, size_t n, uint32_t hash) {
    for (size_t i = 0; i < n; ++i) {
        hash ^= bytes[i];
        hash *= 0x01000193u;
    }
    return hash;
}

uint32_t screen_hash(const uint16_t* screen16) {
    uint32_t hash = 0x811c9dc5u;
    for (int i = 0; i < BACK_W * BACK_H; ++i) {
        // The low byte goes first whatever the machine's byte order, so equal pictures hash alike
        // everywhere: 0x1234 is fed as 0x34, then 0x12.
        uint8_t pixel[2] = {static_cast<uint8_t>(screen16[i] & 0xFF),
                            static_cast<uint8_t>(screen16[i] >> 8)};
        hash = fnv1a(pixel, 2, hash);
    }
    return hash;
}

namespace {

// Writes a complete object without a comma around it; the caller separates the players. Arguments
// pair with the format by position, so a new key needs its value at the same place.
void write_player(FILE* out, const Player& p) {
    fprintf(out,
            "{\"side\":%u,\"x_min\":%" PRId32 ",\"x_max\":%" PRId32 ",\"z_min\":%" PRId32
            ",\"z_max\":%" PRId32 ",\"y_min\":%" PRId32 ",\"y_max\":%" PRId32
            ",\"crawl_plus\":%u,\"crawl_minus\":%u,\"jump\":%u,\"jump_button\":%u"
            ",\"crawl_phase\":%u,\"body_state\":%u,\"stretch_rate\":%" PRId32
            ",\"center_x\":%" PRId32 ",\"center_z\":%" PRId32 ",\"vx\":%" PRId32
            ",\"vz\":%" PRId32 ",\"cpu_controlled\":%u,\"cpu_home_side\":%u"
            ",\"cpu_seek_minus\":%u,\"jump_origin_x\":%" PRId32 ",\"jump_start_ms\":%" PRIu32
            ",\"cpu_hold\":%u,\"cpu_contact_frac\":%" PRId32 ",\"cpu_jump_dist\":%" PRId32
            ",\"cpu_react_dist\":%" PRId32 "}",
            p.side, p.x_min, p.x_max, p.z_min, p.z_max, p.y_min, p.y_max, p.crawl_plus,
            p.crawl_minus, p.jump, p.jump_button, p.crawl_phase, p.body_state, p.stretch_rate,
            p.center_x, p.center_z, p.vx, p.vz, p.cpu_controlled, p.cpu_home_side,
            p.cpu_seek_minus, p.jump_origin_x, p.jump_start_ms, p.cpu_hold, p.cpu_contact_frac,
            p.cpu_jump_dist, p.cpu_react_dist);
}

// Starts with a comma because it continues an object that is already open, and leaves that object
// open.
void write_events(FILE* out, const FrameEvents& e) {
    fprintf(out, ",\"events\":{\"served\":%u,\"server\":%u,\"strikes\":[", e.served, e.server);
    // The comma precedes every strike but the first, so no strikes gives an empty array.
    for (int i = 0; i < e.strikes; ++i)
        fprintf(out, "%s{\"player\":%u,\"lob\":%u,\"speed\":%" PRId32 "}", i ? "," : "",
                e.strike[i].player, e.strike[i].lob, e.strike[i].speed);
    fprintf(out,
            "],\"ground_bounce\":%u,\"wall_bounce\":%u,\"point_to\":%u,\"game_to\":%u"
            ",\"set_to\":%u,\"cpu_toggled\":[%u,%u]}",
            e.ground_bounce, e.wall_bounce, e.point_to, e.game_to, e.set_to, e.cpu_toggled[0],
            e.cpu_toggled[1]);
}

}  // namespace

void write_trace_line(FILE* out, const FrameRecord& f, const MatchState& s, uint32_t picture, bool events) {
    uint32_t bits = 0;
    // Packs the lowest bit of each state into one number, entry b at bit b: odd states at 0 and 3
    // alone give 9.
    for (int b = 0; b < PAD_BITS; ++b) bits |= static_cast<uint32_t>(f.pad.button_state[b] & 1u) << b;
    const Ball& ball = s.ball;
    fprintf(out,
            "{\"frame\":%" PRId64 ",\"poll_ms\":%" PRIu32 ",\"now\":%" PRIu32
            ",\"step\":%" PRId32 ",\"buttons\":%" PRIu32 ",\"prev_buttons\":%" PRIu32
            ",\"quit_requested\":%" PRId32 ",\"button_state\":%" PRIu32
            ",\"cpu_toggle_request\":[%u,%u]",
            f.frame, f.poll_ms, f.input.now, f.input.step, f.poll_word, f.pad.prev_buttons,
            f.pad.quit_requested, bits, f.pad.cpu_toggle_request[0], f.pad.cpu_toggle_request[1]);
    fprintf(out,
            ",\"ball\":{\"x\":%" PRId32 ",\"z\":%" PRId32 ",\"y\":%" PRId32 ",\"vx\":%" PRId32
            ",\"vz\":%" PRId32 ",\"vy\":%" PRId32 ",\"prev_x\":%" PRId32 ",\"prev_z\":%" PRId32
            ",\"prev_y\":%" PRId32 ",\"hit_x\":%" PRId32 ",\"hit_z\":%" PRId32 "}",
            ball.x, ball.z, ball.y, ball.vx, ball.vz, ball.vy, ball.prev_x, ball.prev_z,
            ball.prev_y, ball.hit_x, ball.hit_z);
    fputs(",\"players\":[", out);
    write_player(out, s.players[0]);
    fputc(',', out);
    write_player(out, s.players[1]);
    // The hash is a quoted string of eight hex digits, padded with zeros.
    fprintf(out,
            "],\"target_x\":%" PRId32 ",\"last_hitter\":%u,\"prev_last_hitter\":%u"
            ",\"lob_shot\":%u,\"points\":[%d,%d],\"games\":[%d,%d],\"sets\":[%d,%d]"
            ",\"point_time\":%" PRIu32 ",\"point_award\":%" PRId32 ",\"screen\":\"%08" PRIx32 "\"",
            s.target_x, s.last_hitter, s.prev_last_hitter, s.lob_shot, s.points[0], s.points[1],
            s.games[0], s.games[1], s.sets[0], s.sets[1], s.point_time, s.point_award, picture);
    // Coming last, the events leave the text before them the same with or without them.
    if (events) write_events(out, f.events);
    fputs("}\n", out);
}
