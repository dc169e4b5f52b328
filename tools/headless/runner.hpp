// The headless runner's own part of a run: how many frames, what each costs
// on the virtual clock, and what it writes (the trace and the frame dumps).
// Its run hooks (run_hooks.cpp) do all of this at the end of every frame.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "shell/game.hpp"

struct RunnerSettings {
    int64_t frames = -1;              // -1: until the game quits
    uint32_t frame_ms = 0;
    uint32_t jitter_ms = 0;
    FILE* trace = nullptr;
    bool trace_events = false;        // each trace line also carries the frame's events
    std::string dump_dir;             // empty: no frame dumps
    uint32_t every = 1;
    // A tool that watches every frame (the soak) sets this; the game never does.
    void (*watch_frame)(const Game& game, int64_t frame) = nullptr;
};

extern RunnerSettings runner;

// The trace line's frame facts beyond the game itself.
struct FrameFacts {
    int64_t frame;
    uint32_t poll_ms;
    uint32_t now;
    int32_t step;
    uint32_t buttons;                 // the word of the frame's first poll
};
