// The browser: the page's canvas and keyboard and its clock, or, for a
// replay, a virtual clock and scripted buttons that behave exactly as the
// headless machine's do, so that a page replays the frames of a headless run.
// A replay is set up before the game starts.
#pragma once
#include <cstdint>

// From now on the game runs on the virtual clock from 0, seeded with seed,
// with the buttons of the script lines that follow.
void web_replay(uint32_t seed);
// One line of the button script: from time_ms on the pad reads word. Times
// never decrease; false (and the line is not taken) when one would.
bool web_replay_line(uint32_t time_ms, uint32_t word);
bool web_replaying();
// The virtual clock of a replay.
uint32_t web_replay_ms();
