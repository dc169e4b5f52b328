// The headless machine: a virtual clock, a scripted button device and a
// framebuffer in memory, for exact replays. Its settings are filled before
// the game starts. Time moves only when the game waits or when the program
// driving it charges a frame's cost.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ScriptLine {
    uint32_t time_ms;
    uint32_t word;
};

struct HeadlessMachine {
    bool seeded = false;
    uint32_t seed = 0;                // the calendar time the game sees, when seeded
    std::vector<ScriptLine> script;   // times never decrease
    // Where the run's sound is written at its end, mixed offline as a window
    // would play it (empty: it is not mixed).
    std::string audio_path;
};

extern HeadlessMachine headless;

// A frame's work took this long.
void headless_charge(uint32_t ms);
const uint16_t* headless_framebuffer();
