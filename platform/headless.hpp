// The headless machine: a virtual clock, a scripted button device and a
// framebuffer in memory, for exact replays. The runner fills the settings
// before the game starts.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct MatchState;

struct ScriptLine {
    uint32_t time_ms;
    uint32_t word;
};

struct HeadlessSettings {
    bool seeded = false;
    uint32_t seed = 0;
    std::vector<ScriptLine> script;   // times never decrease
    int64_t frames = -1;              // -1: until the game quits
    uint32_t frame_ms = 0;
    uint32_t jitter_ms = 0;
    FILE* trace = nullptr;
    std::string dump_dir;             // empty: no frame dumps
    uint32_t every = 1;
    // A tool that watches every frame (the soak) sets this; the game never does.
    void (*watch_frame)(const MatchState& state, int64_t frame) = nullptr;
};

extern HeadlessSettings headless;

// What the trace needs of the current frame beyond the match state.
struct HeadlessFrameInfo {
    int64_t frame;
    uint32_t poll_ms;
    uint32_t now;
    int32_t step;
    uint32_t buttons;
    const uint16_t* framebuffer;
};
