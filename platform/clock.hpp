// The millisecond clock and the calendar time that seeds the game's randoms.
#pragma once
#include <cstdint>
#include <ctime>

void clock_start();               // before the first ticks(); stops at exit
uint32_t ticks();                 // milliseconds since the clock started
void delay(uint32_t ms);
time_t calendar_time();
