// Everything the running game keeps: the match (the rules' own value), the
// pictures, the devices and buffers, the state of the buttons, which the
// shell turns into each frame's input, and where the frames go besides the
// screen (a recording, a trace) or come from (a recording played back).
#pragma once
#include <cstdint>
#include <cstdio>

#include "platform/pad.hpp"
#include "render/pictures.hpp"
#include "shell/effects.hpp"
#include "shell/pad_state.hpp"
#include "sim/frame.hpp"
#include "sim/match_state.hpp"

struct BallisticsTable;
struct NetSetup;
struct Recorder;
struct Replay;

// What a program asks of the game besides playing it.
struct GameSetup {
    const char* program = "tennis";   // the name its messages begin with
    const char* record_path = nullptr;  // record the match there (null: not at all)
    // Where the ballistics cache is kept, when not in the pictures' folder
    // (null: there, the working directory).
    const char* cache_dir = nullptr;
    bool record_sync = false;         // push the recording to the disk every second
    Replay* replay = nullptr;         // play this opened recording instead of the devices
    bool replay_paced = false;        // at its recorded pace, with the playback keys
    const char* trace_path = nullptr;   // the trace to write (absolute), made once start-up is done
    FILE* trace = nullptr;            // it, from then on
    bool trace_events = false;
    bool record_named = false;        // the user named record_path: a recording that fails fails the run
    const NetSetup* net = nullptr;    // a match against another machine
    bool start_muted = false;         // the sound starts muted (it can be unmuted)
};

struct Game {
    MatchState match;
    // The table every shot of the match is aimed from, made at start-up and
    // kept, like the pictures, for the whole run.
    const BallisticsTable* table;
    Pictures pictures;
    uint16_t* screen16;           // the 150 x 120 back buffer
    uint16_t* framebuffer;        // 320 x 240, row stride 320
    int gpio_fd;
    int fb_fd;
    uint32_t seed;                // the match's seed, from the calendar (or a recording)
    uint32_t last_tick;           // the clock at the previous frame

    uint32_t read_buffer;         // a failed read of the pad leaves the last word here
    PadState pad;
    uint8_t help_released;        // the help screen's button was let go since it came up

    int64_t frame;                // frames played
    uint32_t poll_ms;             // the clock when this frame's poll came ...
    uint32_t poll_word;           // ... and the word it read first
    FrameInput input;             // what the last frame's rules read
    FrameEvents events;           // and what happened in it

    GameSetup setup;
    Recorder* recorder;           // null when nothing is recorded
    bool stopping;                // end the run after what is under way (a signal, a replay's end)
    int exit_status;              // what the program ends with
    bool output_failed;           // an output the user asked for could not be written (said already)
    // A paced replay: when the last frame was shown, and whether it is paused.
    uint32_t pace_last;
    bool paused;

    // The sound, which only listens: each effect's number on the machine's
    // sound (-1: not loaded), the clock at the match's first frame (time 0
    // of the effects), and the pad word its volume buttons were last seen in.
    int32_t effect_sounds[EFFECT_COUNT];
    uint32_t sound_origin;
    uint32_t sound_word;
};
