// The button device: each read gives a 4-byte word, one bit per held button
// (platform/pad.hpp names them).
#pragma once
#include <cstdint>

#include "platform/pad.hpp"

int buttons_open();
// Reads one word into *word; a failed read leaves *word as it was.
void buttons_read(int fd, uint32_t* word);

// Presses of the machine's own mute key since the last call (a window's M, as
// its settings bind it); 0 on machines without one. Never part of the pad's word.
int32_t mute_presses();
