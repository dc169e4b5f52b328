// Writes the 320 x 240 framebuffer as an 8-bit RGB PNG.
#pragma once
#include <cstdint>
#include <string>

// False (with a message) when the file cannot be written.
bool write_framebuffer_png(const std::string& path, const uint16_t* framebuffer);
void dump_frame(const std::string& dir, int64_t frame, const uint16_t* framebuffer);
