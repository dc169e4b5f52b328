// The headless runner's own part of a run: how many frames, what each costs
// on the virtual clock, and the frame dumps. Its run hooks (run_hooks.cpp)
// do this at the end of every frame.
#pragma once
#include <cstdint>
#include <string>

#include "shell/frame_record.hpp"
#include "sim/match_state.hpp"

struct RunnerSettings {
    int64_t frames = -1;              // -1: until the game quits
    uint32_t frame_ms = 0;
    uint32_t jitter_ms = 0;
    std::string dump_dir;             // empty: no frame dumps (absolute; made once start-up is done)
    uint32_t every = 1;
    bool dumps_failed = false;        // a dump could not be written: said, and dumping stopped
    const char* program = "tennis-headless";   // the name its messages begin with
    // A tool that watches every frame (the soak) sets this; the game never does.
    void (*watch_frame)(const FrameRecord& frame, const MatchState& match) = nullptr;
};

extern RunnerSettings runner;
