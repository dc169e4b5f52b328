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
#include "shell/frame_record.hpp"
#include "shell/frame_seam.hpp"
#include "shell/pad_state.hpp"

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

// A recording played back in a window keeps its pace: when its last frame
// was shown, and whether it is paused.
struct ReplayPacing {
    uint32_t last;
    bool paused;
};

struct Game {
    MatchPlay play;               // the match and the pad, as the frames move them on
    Pictures pictures;
    uint16_t* screen16;           // the 150 x 120 back buffer
    uint16_t* framebuffer;        // 320 x 240, row stride 320
    int gpio_fd;
    int fb_fd;
    uint32_t seed;                // the match's seed, from the calendar (or a recording)
    uint32_t read_buffer;         // a failed read of the pad leaves the last word here

    // The frame being polled: when its poll came, every word it read, and the
    // pad as its help screen sees it (the frame itself takes the words once
    // the poll is done).
    uint32_t poll_ms;
    FrameReads reads;
    PadState help_pad;
    uint8_t help_released;        // the help screen's button was let go since it came up
    FrameRecord last;             // the frame played last (frame 0: the state after start-up)

    GameSetup setup;
    Recorder* recorder;           // null when nothing is recorded
    bool stopping;                // end the run after what is under way (a signal, a replay's end)
    int exit_status;              // what the program ends with
    bool output_failed;           // an output the user asked for could not be written (said already)
    ReplayPacing pacing;
    EffectPlayer sound;
};
