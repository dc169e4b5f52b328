// The ballistics table built by simulation. The builder's numbers are the
// file's parameter block (ballistics/table_file.hpp); any number of threads
// builds the very same bytes.
#pragma once
#include <cstdint>

#include "ballistics/table.hpp"

// The table's file image (LUT_FILE_BYTES), built on `threads` threads (0:
// one for each processor the program may use, up to eight; the console's
// build has one).
void build_ballistics_image(uint8_t* image, int threads = 0);
// The table itself, built the same way.
void build_ballistics_table(BallisticsTable& table, int threads = 0);
