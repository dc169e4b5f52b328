// SDL's millisecond timer, the clock of both the console and the desktop.
#include <SDL.h>

#include <cstdlib>

#include "platform/clock.hpp"

void clock_start() {
    SDL_Init(SDL_INIT_TIMER);
    atexit(SDL_Quit);
}
uint32_t ticks() { return SDL_GetTicks(); }
void delay(uint32_t ms) { SDL_Delay(ms); }
time_t calendar_time() { return time(nullptr); }
