// The desktop's clock: SDL's millisecond counter, started without SDL's
// timer subsystem. That subsystem runs a thread of its own that wakes every
// millisecond to serve timer callbacks, which the game never sets; on the
// desktop it cost more than the help screen's whole loop.
#include <SDL.h>

#include <cstdlib>

#include "platform/clock.hpp"

void clock_start() {
    SDL_Init(0);
    atexit(SDL_Quit);
}
uint32_t ticks() { return SDL_GetTicks(); }
void delay(uint32_t ms) { SDL_Delay(ms); }
time_t calendar_time() { return time(nullptr); }
