// The ballistics table's cache in the working directory: the table's file
// (ballistics/table_file.hpp), "ballistics_lut.dat", loaded at start-up when
// it is good, otherwise the table is built and the file written anew.
#pragma once
#include <memory>

#include "ballistics/table.hpp"

constexpr const char* LUT_FILE_NAME = "ballistics_lut.dat";
// Beside the cache, written with it: its checksum, so that a file damaged
// within the ranges the loader checks is built anew rather than trusted. The
// cache itself stays as every build writes it; one without a checksum (from
// an older build, or another program) is checked as before and gets its
// checksum then.
constexpr const char* LUT_SUM_FILE_NAME = "ballistics_lut.dat.sum";

// The table from the cache, or built and written as the cache. Null only
// when there was no memory for it (the message is already out).
std::unique_ptr<BallisticsTable> prepare_ballistics_table();

// Reads the cache and fills table from it when it can be loaded (rebuild
// false), otherwise leaves the table alone and says on standard error why
// the file was not taken, unless there was none (rebuild true). A checksum
// that disagrees with the file is a reason too. First it removes the
// temporary files that a start killed while writing the cache left behind
// (those no writer holds locked). False only when no memory was left to read
// the file into.
bool load_ballistics_cache(BallisticsTable& table, bool& rebuild);
