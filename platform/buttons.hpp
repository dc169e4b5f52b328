// The button device: each read gives a 4-byte word, one bit per held button
// (platform/pad.hpp names them).
#pragma once
#include <cstdint>

#include "platform/pad.hpp"

int buttons_open();
// Reads one word into *word; a failed read leaves *word as it was.
void buttons_read(int fd, uint32_t* word);
