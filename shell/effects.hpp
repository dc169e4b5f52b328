// The game's sound effects and the files they are kept in, in the data
// folder. The sound tool (tools/sounds) makes every one of them at build time;
// the game loads them at start-up and plays them for what happens in a frame.
#pragma once
#include <cstdint>

enum class Effect : uint8_t {
    serve,
    strike_soft,      // a strike, by the launch speed the ballistics table gave it
    strike_medium,
    strike_hard,
    lob,
    ground_bounce,    // a soft thud
    wall_bounce,      // a harder knock off an end wall
    point_won,        // short rising jingles, the set's the longest
    game_won,
    set_won,
    help_opened,
    help_closed,
    to_computer,      // a player handed to the computer ...
    to_human,         // ... or taken back from it
};
constexpr int EFFECT_COUNT = 14;

// Paths relative to the data folder.
constexpr const char* EFFECT_FILES[EFFECT_COUNT] = {
    "sounds/serve.wav",       "sounds/strike_soft.wav", "sounds/strike_medium.wav",
    "sounds/strike_hard.wav", "sounds/lob.wav",         "sounds/ground_bounce.wav",
    "sounds/wall_bounce.wav", "sounds/point_won.wav",   "sounds/game_won.wav",
    "sounds/set_won.wav",     "sounds/help_opened.wav", "sounds/help_closed.wav",
    "sounds/to_computer.wav", "sounds/to_human.wav",
};

constexpr int effect_index(Effect e) { return static_cast<int>(e); }
