// The match's records: the two soft-box players and the ball, in world units
// (x across the court, y along it, z up; every three-axis group is x, z, y).
// Fields are ordered widest first so that no record holds padding: a record's
// bytes are its value, and two equal matches have equal bytes.
#pragma once
#include <cstdint>

// The four states of a body; no body is ever in state 2.
enum BodyState : uint8_t { ON_GROUND = 0, TAKE_OFF = 1, IN_AIR = 3, LANDING = 4 };

struct Player {
    int32_t x_min, x_max;
    int32_t z_min, z_max;
    int32_t y_min, y_max;
    int32_t stretch_rate;
    int32_t center_x, center_z;
    int32_t vx, vz;
    int32_t jump_origin_x;
    uint32_t jump_start_ms;
    int32_t cpu_contact_frac;
    int32_t cpu_jump_dist;
    int32_t cpu_react_dist;
    uint16_t face_colors[3];      // x_max face, y_max face, top face (RGB565)
    uint8_t side;                 // 1 guards the -y end, 2 the +y end
    uint8_t crawl_plus, crawl_minus, jump, jump_button;
    uint8_t crawl_phase;          // 0 idle, 1 x_max end moving, 2 x_min end moving
    uint8_t body_state;           // a BodyState
    uint8_t cpu_controlled;
    uint8_t cpu_home_side;
    uint8_t cpu_seek_minus;
    uint8_t cpu_hold;
    uint8_t unused[3];            // always 0: keeps the record free of padding
    friend bool operator==(const Player&, const Player&) = default;
};

struct Ball {
    int32_t x, z, y;
    int32_t vx, vz, vy;
    int32_t prev_x, prev_z, prev_y;
    int32_t hit_x, hit_z;
    friend bool operator==(const Ball&, const Ball&) = default;
};

// Fixed places on the court. Each body is BODY_DEPTH deep along y, its front
// face on its end line.
constexpr int32_t END_LINE = 2816;        // front faces; |y| beyond it ends a rally
constexpr int32_t BODY_DEPTH = 320;
constexpr int32_t WALL_BEHIND_P1 = -3840;
constexpr int32_t WALL_BEHIND_P2 = 5760;
