// The match's records: the two soft-box players and the ball, in world units
// (x across the court, y along it, z up; every three-axis group is x, z, y).
#pragma once
#include <cstdint>

struct Player {
    uint8_t side;                 // 1 guards the -y end, 2 the +y end
    int32_t x_min, x_max;
    int32_t z_min, z_max;
    int32_t y_min, y_max;
    uint16_t face_colors[3];      // x_max face, y_max face, top face (RGB565)
    uint8_t crawl_plus, crawl_minus, jump, jump_button;
    uint8_t crawl_phase;          // 0 idle, 1 x_max end moving, 2 x_min end moving
    uint8_t body_state;           // 0 ground, 1 take-off, 3 air, 4 landing
    int32_t stretch_rate;
    int32_t center_x, center_z;
    int32_t vx, vz;
    uint8_t cpu_controlled;
    uint8_t cpu_home_side;
    uint8_t cpu_seek_minus;
    int32_t jump_origin_x;
    uint32_t jump_start_ms;
    uint8_t cpu_hold;
    int32_t cpu_contact_frac;
    int32_t cpu_jump_dist;
    int32_t cpu_react_dist;
};

struct Ball {
    uint32_t* sprite;             // RGB565 in bits 31..16, alpha in bits 15..8
    uint16_t sprite_w, sprite_h;
    int32_t x, z, y;
    int32_t vx, vz, vy;
    int32_t prev_x, prev_z, prev_y;
    int32_t hit_x, hit_z;
};

// Fixed places on the court.
constexpr int32_t END_LINE = 2816;        // front faces; |y| beyond it ends a rally
constexpr int32_t WALL_BEHIND_P1 = -3840;
constexpr int32_t WALL_BEHIND_P2 = 5760;
