// What the console's system layer tells the program about itself.
#pragma once
#include <cstddef>

// The most heap the program has held so far (it never gives any back).
size_t console_heap_peak();
