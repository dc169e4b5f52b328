// The ballistics table as a file: the builder's parameter block (21 words),
// then for every cell, height by height and distance by distance, its first
// slope index and its 146 entries (speed, mid_height), all little-endian.
// Every build writes the very same bytes. These are functions on bytes in
// memory only; where the file is kept, and how, is the shell's.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ballistics/table.hpp"

// The builder's own numbers, the file's first words: a file made with any
// other is built anew, and two machines play together only with the same.
extern const int32_t table_params[21];

constexpr int32_t LUT_PARAMS_BYTES = 21 * 4;
constexpr int32_t LUT_RECORD_BYTES = 2 + LUT_SLOPES * (4 + 2);
constexpr int32_t LUT_FILE_BYTES = LUT_PARAMS_BYTES + LUT_HEIGHTS * LUT_DISTANCES * LUT_RECORD_BYTES;

// The whole file as bytes, LUT_FILE_BYTES long, and back.
void encode_ballistics_file(const BallisticsTable& table, uint8_t* out);
void decode_ballistics_file(const uint8_t* in, BallisticsTable& table);

// Why the bytes of a file cannot be taken as a table (size bytes long; any
// size), or null when they can: the whole file, this build's parameter
// block, and in every cell a first slope index within the table from which
// on every entry has a speed the builder could have found. A message that
// needs numbers is written into why.
const char* ballistics_file_fault(const uint8_t* bytes, size_t size, char* why, size_t why_size);

// The checksum kept beside the file, so that a file damaged within the
// ranges the check above allows is built anew rather than trusted: one line
// of text, "words-64 " and 16 hex digits. Any one changed word of the file
// changes it, and so does a word moved.
constexpr size_t LUT_SUM_TEXT_BYTES = 9 + 16 + 1;
void ballistics_sum_text(const uint8_t* bytes, size_t n, char (&text)[LUT_SUM_TEXT_BYTES + 1]);
