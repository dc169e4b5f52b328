// The machine's screen: a 320 x 240 RGB565 framebuffer, row stride 320 pixels.
#pragma once
#include <cstdint>

constexpr int SCREEN_W = 320, SCREEN_H = 240;
constexpr int SCREEN_PIXELS = SCREEN_W * SCREEN_H;

int screen_open();
uint16_t* screen_map(int fd);

// What the window's title says (machines without a title ignore it).
void screen_title(const char* title);

enum class Shown { splash, help, frame };
// The framebuffer now holds a finished picture: a window shows it now.
void screen_shown(Shown what);
