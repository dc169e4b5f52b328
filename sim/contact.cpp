// Ball against body: a strike when the ball's path crosses a player's front
// face inside its rectangle, otherwise a glancing bounce off whichever face
// the ball came through if it ended the frame inside the box.
#include "sim/contact.hpp"

#include "sim/aiming.hpp"
#include "sim/sim.hpp"

namespace {

// 16.16 fraction of the way from prev to cur at which the path meets the
// plane at c. Callers guarantee c lies between prev (exclusive) and cur
// (inclusive), so the result is 1..65536. Worked in 64 bits because
// (c - prev) << 16 leaves the 32-bit range once the two are 32768 apart,
// and a far-off body can put any distance between them; the quotient is the
// same truncated quotient wherever the 32-bit form was defined.
int32_t crossing_fraction(int32_t c, int32_t prev, int32_t cur) {
    int64_t num = (static_cast<int64_t>(c) - prev) * 65536;
    int64_t den = static_cast<int64_t>(cur) - prev;
    return static_cast<int32_t>(num / den);
}

// The point at fraction f along prev..cur on another axis. The product is
// 64-bit for the same reason; the result lies between prev and cur.
int32_t along(int32_t prev, int32_t cur, int32_t f) {
    int64_t moved = ((static_cast<int64_t>(cur) - prev) * f) >> 16;
    return static_cast<int32_t>(prev + moved);
}

bool within(int32_t v, int32_t lo, int32_t hi) { return lo <= v && v <= hi; }

// The ball's path crosses the plane y = face; true (with the crossing stored
// in hit_x, hit_z) when it does so inside the face's rectangle.
bool crosses_face(const Player& p, Ball& b, int32_t face) {
    int32_t f = crossing_fraction(face, b.prev_y, b.y);
    b.hit_x = along(b.prev_x, b.x, f);
    b.hit_z = along(b.prev_z, b.z, f);
    return within(b.hit_x, p.x_min, p.x_max) && within(b.hit_z, p.z_min, p.z_max);
}

StrikeEvent strike(MatchState& m, const Player& p, int32_t face, const BallisticsTable& table) {
    Ball& b = m.ball;
    StrikeAim aim = strike_aim(p, b.hit_x, b.hit_z);
    m.target_x = aim.target_x;
    b.x = b.hit_x;
    b.z = b.hit_z;
    b.y = face;
    const ShotPlan plan = aim_shot(b, p, aim.depth, m.target_x, table);
    m.lob_shot = plan.lob;
    m.last_hitter = p.side;
    return StrikeEvent{static_cast<uint8_t>(p.side - 1), plan.lob, plan.speed};
}

// The ball came through the face y = face (or x = face) on its way inside:
// where its path met that plane decides whether it met the face itself.
void glance_off_y_face(const Player& p, Ball& b, int32_t face) {
    if (crosses_face(p, b, face)) {
        b.y = face;
        b.vy = -b.vy;
    }
}

void glance_off_x_face(const Player& p, Ball& b, int32_t face) {
    int32_t f = crossing_fraction(face, b.prev_x, b.x);
    int32_t cross_y = along(b.prev_y, b.y, f);
    b.hit_z = along(b.prev_z, b.z, f);
    if (within(cross_y, p.y_min, p.y_max) && within(b.hit_z, p.z_min, p.z_max)) {
        b.x = face;
        b.vx = -b.vx;
    }
}

}  // namespace

StrikeAim strike_aim(const Player& p, int32_t hit_x, int32_t hit_z) {
    int32_t d = (1792 * (hit_x - p.x_min)) / (p.x_max - p.x_min) - 896;
    // Square-root curve: the aim sweeps fast near the middle of the face and
    // slowly toward its edges.
    int32_t r = d < 0 ? -isqrt_x8(static_cast<uint32_t>(-d)) : isqrt_x8(static_cast<uint32_t>(d));
    StrikeAim aim;
    aim.target_x = (239 * r) >> 6;
    aim.depth = (145 * (hit_z - p.z_max)) / (p.z_min - p.z_max);
    return aim;
}

bool resolve_contact(MatchState& m, Player p, StrikeEvent* struck, const BallisticsTable& table) {
    Ball& b = m.ball;
    if (p.side == 1 && b.prev_y > p.y_max && b.y <= p.y_max) {
        if (crosses_face(p, b, p.y_max)) {
            *struck = strike(m, p, p.y_max, table);
            b.vy = -b.vy;  // aiming always sends toward -y; player 1 plays toward +y
            return true;
        }
    }
    if (p.side == 2 && b.prev_y < p.y_min && b.y >= p.y_min) {
        if (crosses_face(p, b, p.y_min)) {
            *struck = strike(m, p, p.y_min, table);
            return true;
        }
    }

    if (!within(b.x, p.x_min, p.x_max) || !within(b.z, p.z_min, p.z_max) ||
        !within(b.y, p.y_min, p.y_max))
        return false;

    // Glancing: each face that the path came through puts the ball back on
    // it; later faces see what the earlier ones changed, so a ball that came
    // in over an edge may be set back on two or three faces. Nothing enters
    // through the bottom.
    if (b.prev_z > p.z_max) {
        int32_t f = crossing_fraction(p.z_max, b.prev_z, b.z);
        b.hit_x = along(b.prev_x, b.x, f);
        int32_t cross_y = along(b.prev_y, b.y, f);
        if (within(b.hit_x, p.x_min, p.x_max) && within(cross_y, p.y_min, p.y_max)) {
            b.z = p.z_max;
            b.vz = -b.vz;
        }
    }
    if (b.prev_y < p.y_min) glance_off_y_face(p, b, p.y_min);
    if (b.prev_y > p.y_max) glance_off_y_face(p, b, p.y_max);
    if (b.prev_x < p.x_min) glance_off_x_face(p, b, p.x_min);
    if (b.prev_x > p.x_max) glance_off_x_face(p, b, p.x_max);
    return false;
}
