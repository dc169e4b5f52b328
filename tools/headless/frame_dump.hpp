// Writes the 320 x 240 framebuffer as an 8-bit RGB PNG.
#pragma once
#include <cstdint>
#include <string>

// Writes the picture through a temporary file beside path, renamed into
// place only when whole, so that a failed write leaves no partial picture.
// False with the system's reason in error.
bool write_framebuffer_png(const std::string& path, const uint16_t* framebuffer, std::string& error);
// The frame's dump, DIR/frame_NNNNNN.png; false with a message naming it.
bool dump_frame(const std::string& dir, int64_t frame, const uint16_t* framebuffer, std::string& error);
