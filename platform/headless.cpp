// Not written yet.
#include "platform/clock.hpp"
#include "platform/buttons.hpp"
#include "platform/screen.hpp"
#include "platform/launcher.hpp"
#include "platform/run_hooks.hpp"
void clock_start() {}
uint32_t ticks() { return 0; }
void delay(uint32_t) {}
time_t calendar_time() { return 0; }
int buttons_open() { return -1; }
void buttons_read(int, uint32_t*) {}
int screen_open() { return -1; }
uint16_t* screen_map(int) { return nullptr; }
void screen_shown(Shown) {}
void launcher_exec() {}
bool startup_finished(const MatchState&) { return true; }
bool frame_finished(const MatchState&) { return true; }
