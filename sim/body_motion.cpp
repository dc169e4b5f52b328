// The inchworm bodies. Each body is a box whose cross-section (width times
// height) keeps the same area: it crawls by reaching out with one end and
// pulling the other after it, squeezes tall to take off, breathes in the air
// and squashes flat on landing. All arithmetic is signed, with arithmetic
// shifts and truncating division; the asymmetries those give (a body in the
// air turns taller by 14 but flatter by 12 per 15 ms frame) belong to the
// game and must not be smoothed out.
#include "sim/sim.hpp"
#include "sim/world_reach.hpp"

namespace {

constexpr int32_t AREA = 266240;
constexpr int32_t NARROWEST = 320;            // also the flattest height
constexpr int32_t WIDEST = 832;               // also the tallest height
constexpr int32_t SQUEEZE_SPEED = 3072;
constexpr int32_t LAUNCH_FACTOR = 1536;
constexpr int32_t JUMP_VX_LIMIT = 1536;
constexpr int32_t STRETCH_RATE = 832;

int32_t width(const Player& p) { return p.x_max - p.x_min; }

// A body that has crawled to the edge of the reachable world stops there, so
// that its centre and edges keep fitting in 32 bits.
void keep_within_reach(Player& p) {
    if (p.x_max > WORLD_REACH) {
        const int32_t over = p.x_max - WORLD_REACH;
        p.x_min -= over;
        p.x_max -= over;
    } else if (p.x_min < -WORLD_REACH) {
        const int32_t over = -WORLD_REACH - p.x_min;
        p.x_min += over;
        p.x_max += over;
    }
}

// Average speed of the box centre since the jump began, over the real time
// elapsed (not the capped steps). The elapsed time is a difference of two
// unsigned clock readings, so it survives the clock's wrap, but the division
// is signed: a lean toward -x must come out negative. Worked in 64 bits so
// that a long hold before take-off or a long lean cannot overflow.
int32_t jump_vx(const Player& p, uint32_t now) {
    const int64_t elapsed = static_cast<uint32_t>(now - p.jump_start_ms);
    const int64_t moved = int64_t(p.center_x) - p.jump_origin_x;
    int64_t vx = (moved * 65536) / (int64_t{STEP_PER_MS} * elapsed);
    if (vx > JUMP_VX_LIMIT) vx = JUMP_VX_LIMIT;
    if (vx < -JUMP_VX_LIMIT) vx = -JUMP_VX_LIMIT;
    return static_cast<int32_t>(vx);
}

}  // namespace

void move_body(Player& p, int32_t step, uint32_t now) {
    keep_within_reach(p);

    // Jump transitions come before anything moves.
    if (p.jump == 1 && p.body_state == ON_GROUND) {
        p.body_state = TAKE_OFF;
        p.jump_origin_x = (p.x_min + p.x_max) >> 1;
        p.jump_start_ms = now;
    }
    if (p.jump == 0 && p.body_state == TAKE_OFF) {
        // Let go early: leave the ground now with the last take-off's speed.
        p.body_state = IN_AIR;
    }

    switch (p.body_state) {
        case ON_GROUND: crawl_step(p, step); break;
        case TAKE_OFF: take_off_step(p, step, now); break;
        case IN_AIR: air_step(p, step); break;
        case LANDING: landing_step(p, step); break;
        default: break;
    }
}

void crawl_step(Player& p, int32_t step) {
    const int32_t a = (CRAWL_SPEED * step) >> 16;

    if (p.crawl_plus == 0 && p.crawl_minus == 0) p.crawl_phase = 0;

    // Toward +x: the x_max end reaches out, then x_min is pulled after it.
    // Turning from reaching to pulling happens within the frame; back again
    // only from the next frame.
    if (p.crawl_plus == 1) {
        if (p.crawl_phase == 0) p.crawl_phase = 1;
        if (p.crawl_phase == 1) {
            p.x_max += a;
            if (width(p) > WIDEST) {
                p.x_max = p.x_min + WIDEST;
                p.crawl_phase = 2;
            }
        }
        if (p.crawl_phase == 2) {
            p.x_min += a;
            if (width(p) < NARROWEST) {
                p.x_max = p.x_min + NARROWEST;
                p.crawl_phase = 1;
            }
        }
    }

    // Toward -x, mirrored, with whatever phase the +x half left.
    if (p.crawl_minus == 1) {
        if (p.crawl_phase == 0) p.crawl_phase = 2;
        if (p.crawl_phase == 2) {
            p.x_min -= a;
            if (width(p) > WIDEST) {
                p.x_min = p.x_max - WIDEST;
                p.crawl_phase = 1;
            }
        }
        if (p.crawl_phase == 1) {
            p.x_max -= a;
            if (width(p) < NARROWEST) {
                p.x_max = p.x_min + NARROWEST;
                p.crawl_phase = 2;
            }
        }
    }

    p.z_max = AREA / width(p);
}

void take_off_step(Player& p, int32_t step, uint32_t now) {
    const int32_t c = (p.x_min + p.x_max) >> 1;
    p.center_x = c;
    p.center_z = (p.z_min + p.z_max) >> 1;
    p.stretch_rate = STRETCH_RATE;

    if (p.crawl_plus == 0 && p.crawl_minus == 0) {
        // Straight up: squeeze from both ends about the centre.
        const int32_t d = (SQUEEZE_SPEED * step) >> 17;
        p.x_min += d;
        p.x_max -= d;
        if (width(p) < NARROWEST) {
            p.x_min = c - NARROWEST / 2;
            p.x_max = c + NARROWEST / 2;
        }
    }
    if (p.crawl_plus == 1) {
        // Lean toward +x: only the trailing end moves, at twice the rate.
        p.x_min += (SQUEEZE_SPEED * step) >> 16;
        if (width(p) < NARROWEST) p.x_max = p.x_min + NARROWEST;
    }
    if (p.crawl_minus == 1) {
        p.x_max -= (SQUEEZE_SPEED * step) >> 16;
        if (width(p) < NARROWEST) p.x_max = p.x_min + NARROWEST;
    }

    const int32_t w = width(p);
    const int32_t h = AREA / w;
    p.z_max = h;  // grows taller while still standing on the ground
    p.vz = (LAUNCH_FACTOR * h) / w;

    if (h == WIDEST) p.body_state = IN_AIR;  // fully squeezed: off next frame

    p.center_z = (p.z_min + h) >> 1;
    p.center_x = (p.x_min + p.x_max) >> 1;

    p.vx = now == p.jump_start_ms ? 0 : jump_vx(p, now);
}

void air_step(Player& p, int32_t step) {
    p.vz += (-GRAVITY * step) >> 16;

    // Vertical: fly the centre and breathe; a positive rate flattens the
    // body, a negative one makes it taller.
    const int32_t cz = ((p.vz * step) >> 16) + ((p.z_min + p.z_max) >> 1);
    const int32_t h = p.z_max - p.z_min;
    const int32_t dz = (p.stretch_rate * step) >> 17;
    p.z_min = cz - (h >> 1) + dz;
    p.z_max = cz + (h >> 1) - dz;

    // Horizontal: the jump's speed never changes in the air.
    const int32_t cx = ((p.vx * step) >> 16) + ((p.x_min + p.x_max) >> 1);
    const int32_t w = width(p);
    p.x_min = cx - (w >> 1);
    p.x_max = cx + (w >> 1);
    p.center_x = cx;
    p.center_z = cz;

    if (p.z_max - p.z_min < NARROWEST) {
        p.stretch_rate = -STRETCH_RATE;
        p.z_min = cz - NARROWEST / 2;
        p.z_max = cz + NARROWEST / 2;
    } else if (p.z_max - p.z_min > WIDEST) {
        p.stretch_rate = STRETCH_RATE;
        p.z_min = cz - WIDEST / 2;
        p.z_max = cz + WIDEST / 2;
    }

    const int32_t new_w = AREA / (p.z_max - p.z_min);
    p.x_min = cx - (new_w >> 1);
    p.x_max = cx + (new_w >> 1);

    if (p.z_min <= 0) {
        p.body_state = LANDING;
        p.z_min = 0;  // z_max keeps this frame's value
    }
}

void landing_step(Player& p, int32_t step) {
    const int32_t c = (p.x_min + p.x_max) >> 1;
    p.center_x = c;
    p.center_z = (p.z_min + p.z_max) >> 1;

    const int32_t d = (-SQUEEZE_SPEED * step) >> 17;
    p.x_min += d;
    p.x_max -= d;

    if (width(p) > WIDEST) {
        p.body_state = ON_GROUND;
        p.x_min = c - WIDEST / 2;
        p.x_max = c + WIDEST / 2;
    }

    p.z_max = AREA / width(p);
    p.z_min = 0;
}
