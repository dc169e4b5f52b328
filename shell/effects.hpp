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

// The three strengths of a strike, by its launch speed. The table's speeds
// run from 1600 to 10880; returns in play run from about 7000 to 10900, and
// these split them about a third, a half and a fifth.
constexpr int32_t STRIKE_MEDIUM_SPEED = 7400, STRIKE_HARD_SPEED = 8800;
constexpr Effect strike_effect(uint8_t lob, int32_t speed) {
    return lob ? Effect::lob
           : speed >= STRIKE_HARD_SPEED ? Effect::strike_hard
           : speed >= STRIKE_MEDIUM_SPEED ? Effect::strike_medium
                                          : Effect::strike_soft;
}

// The sound of a game, which only listens: each effect's number on the
// machine's sound (-1: not loaded), the clock at the match's first frame
// (time 0 of the effects), and the pad word its volume buttons were last seen
// in.
struct EffectPlayer {
    int32_t sounds[EFFECT_COUNT];
    uint32_t origin;
    uint32_t volume_word;
};

struct FrameRecord;
struct MatchState;

// Start-up: the player's volume, the machine's sound and every effect. A
// machine without sound, or an effect that cannot be had, is one line on
// standard error (begun with the program's name); the game plays on without it.
void load_effects(EffectPlayer& sound, const char* program, bool muted);
// The effects of the frame just played, from its events: each placed where
// the ball is across the screen, at the frame's time.
void play_frame_effects(EffectPlayer& sound, const FrameRecord& frame, const MatchState& match);
// An effect of the shell's own (the help screen), at a time on the game's clock.
void play_effect(EffectPlayer& sound, Effect effect, uint32_t clock_ms);
// A word read from this machine's pad at clock_ms: its volume buttons,
// pressed since the last word, lower or raise the volume; the machine's mute
// key mutes or unmutes. Never part of the match.
void take_sound_buttons(EffectPlayer& sound, uint32_t word, uint32_t clock_ms);
