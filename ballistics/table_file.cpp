/*
 * Turns the ballistics table into its little-endian file image and back, judges whether some bytes
 * can be taken as a table, and sums them for the text kept beside the file. Encoding, decoding and
 * the body check each pick a route by the image's address: whole words, halves or single bytes.
 * The routes share one layout, so the bytes do not depend on the route taken. Decoding checks
 * nothing itself, so bytes of unknown origin have to pass ballistics_file_fault first, which
 * settles the length and the parameter block before it reads a cell.
 */
#include "ballistics/table_file.hpp"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ballistics/flight_model.hpp"
#include "ballistics/table_body.hpp"

using table_body::Body;
using table_body::in_halves;
using table_body::in_words;
using table_body::put_word;
using table_body::word_at;

// The builder's own numbers; a cache file made with any other is rebuilt.
// Words 0 and 1 are the bit patterns of 312.928f and 97.4f. The words that
// are not named here belong to the file's format as it has always been
// written, and stay as they are.
const int32_t table_params[21] = {
    0x439C76C9, 0x42C2CCCD, -1, 44, 25, MODEL_STEP, 8, 32, 32,
    LUT_LEAST_SPEED, LUT_GREATEST_SPEED, LUT_FIRST_GUESS, 8,
    LUT_FIRST_SLOPE, LUT_SLOPE_END, LUT_SLOPES, LUT_SLOPE_STEP,
    LUT_FIRST_DISTANCE, LUT_FIRST_HEIGHT, 64, 64,
};

namespace {

// The parameter block, read and written.
void put32(uint8_t*& p, int32_t v) {
    // The shifts work on the unsigned pattern, so the -1 in table_params goes out as four FF
    // bytes. The low byte comes first whatever the machine's own order: 0x439C76C9 is stored as C9
    // 76 9C 43.
    const uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
    p += 4;
}
int32_t get32(const uint8_t*& p) {
    // Each byte is widened before its shift, because an int could not hold a top byte of 0x80 or
    // more moved up by 24.
    const uint32_t u = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                       uint32_t(p[3]) << 24;
    p += 4;
    return static_cast<int32_t>(u);
}

// Reads 84 bytes without asking how many there are, so the caller has to check the size first.
bool params_match(const uint8_t* image) {
    const uint8_t* p = image;
    bool same = true;
    for (int w = 0; w < 21; ++w) same &= get32(p) == table_params[w];
    return same;
}

// The body, value by value, in halves or bytes (see table_body.hpp).
template <bool Halves>
struct Codec {
    using B = Body<Halves>;

    // With 146 slopes a record is 878 bytes: cell c = i * LUT_DISTANCES + j starts at 84 + 878 *
    // c, and its entry k lies 2 + 6 * k further on. For cell 1, entry 2, the speed is at 962 + 14
    // = 976 and the mid_height at 980. All these offsets are even, which is what lets an image at
    // an even address go by halves.
    static void encode(const BallisticsTable& table, uint8_t* out) {
        uint8_t* p = out + LUT_PARAMS_BYTES;
        for (int i = 0; i < LUT_HEIGHTS; ++i) {
            for (int j = 0; j < LUT_DISTANCES; ++j, p += LUT_RECORD_BYTES) {
                B::put16(p, table.min_angle[i][j]);
                const LutEntry* cell = table.lut[i][j];
                uint8_t* q = p + 2;
                for (int k = 0; k < LUT_SLOPES; ++k, q += 6) {
                    B::put32(q, cell[k].speed);
                    B::put16(q + 4, cell[k].mid_height);
                }
            }
        }
    }
    // Entries before min_angle are copied too, so encoding the result again gives the same body.
    static void decode(const uint8_t* in, BallisticsTable& table) {
        const uint8_t* p = in + LUT_PARAMS_BYTES;
        for (int i = 0; i < LUT_HEIGHTS; ++i) {
            for (int j = 0; j < LUT_DISTANCES; ++j, p += LUT_RECORD_BYTES) {
                table.min_angle[i][j] = B::get16(p);
                LutEntry* cell = table.lut[i][j];
                const uint8_t* q = p + 2;
#pragma GCC unroll 2
                for (int k = 0; k < LUT_SLOPES; ++k, q += 6) {
                    cell[k].speed = B::get32(q);
                    cell[k].mid_height = B::get16(q + 4);
                }
            }
        }
    }
    // The body check of ballistics_file_fault.
    static const char* fault(const uint8_t* bytes, char* why, size_t why_size) {
        // Aiming starts at a cell's min_angle and may walk on to any entry
        // after it, so each of those must hold a speed the builder could have
        // found.
        const uint8_t* p = bytes + LUT_PARAMS_BYTES;
        for (int i = 0; i < LUT_HEIGHTS; ++i) {
            for (int j = 0; j < LUT_DISTANCES; ++j, p += LUT_RECORD_BYTES) {
                const int32_t first = B::get16(p);
                // Has to come before first places q: an index of 146 would give 2 + 6 * 146 = 878,
                // the start of the next record, or the end of the image in the last cell.
                if (first < 0 || first >= LUT_SLOPES) {
                    snprintf(why, why_size, "cell %d, %d: first slope index %" PRId32 " outside 0..%d", i,
                             j, first, LUT_SLOPES - 1);
                    return why;
                }
                const uint8_t* q = p + 2 + 6 * first;
#pragma GCC unroll 2
                // Entries below first, and the mid_height of every entry, are not looked at and
                // may hold any value.
                for (int k = first; k < LUT_SLOPES; ++k, q += 6) {
                    const int32_t speed = B::get32(q);
                    if (speed < LUT_LEAST_SPEED || speed > LUT_GREATEST_SPEED) {
                        snprintf(why, why_size, "cell %d, %d: entry %d has no usable speed (%" PRId32 ")",
                                 i, j, k, speed);
                        return why;
                    }
                }
            }
        }
        return nullptr;
    }
};

// The same in words, where the image lies on a word boundary.
const char* fault_in_words(const uint8_t* bytes, char* why, size_t why_size) {
    using B = Body<true>;
    auto unusable = [](int32_t speed) { return speed < LUT_LEAST_SPEED || speed > LUT_GREATEST_SPEED; };
    // c counts cells straight through, so it is split into height and distance again to give the
    // same message as Codec::fault.
    auto report = [&](int c, int k, int32_t speed) {
        snprintf(why, why_size, "cell %d, %d: entry %d has no usable speed (%" PRId32 ")", c / LUT_DISTANCES,
                 c % LUT_DISTANCES, k, speed);
        return why;
    };
    const uint8_t* p = bytes + LUT_PARAMS_BYTES;
    for (int c = 0; c < LUT_HEIGHTS * LUT_DISTANCES; ++c, p += LUT_RECORD_BYTES) {
        const int32_t first = B::get16(p);
        if (first < 0 || first >= LUT_SLOPES) {
            snprintf(why, why_size, "cell %d, %d: first slope index %" PRId32 " outside 0..%d",
                     c / LUT_DISTANCES, c % LUT_DISTANCES, first, LUT_SLOPES - 1);
            return why;
        }
        int k = first;
        const uint8_t* q = p + 2 + 6 * k;
        // Entry k of cell c lies on a word boundary only when c + k is odd: entry 0 of cell 0 is
        // at 86, entry 1 at 92, and entry 0 of cell 1 at 964. One entry taken alone brings q onto
        // a boundary for the pairs. This rests on a record being 2 bytes over a multiple of 4,
        // which holds while LUT_SLOPES is even; the encoder and decoder in words rely on it too.
        if ((c + k) % 2 == 0) {
            if (unusable(B::get32(q))) return report(c, k, B::get32(q));
            ++k;
            q += 6;
        }
        for (; k + 1 < LUT_SLOPES; k += 2, q += 12) {
            // Two entries fill three words. The middle one holds the first entry's mid_height in
            // its low half and the low half of the second entry's speed in its high half.
            const uint32_t w1 = word_at(q + 4);
            const int32_t a = static_cast<int32_t>(word_at(q));
            const int32_t b = static_cast<int32_t>(w1 >> 16 | word_at(q + 8) << 16);
            // The lower entry is tested first, so the entry named is the first bad one, as in
            // Codec::fault.
            if (unusable(a)) return report(c, k, a);
            if (unusable(b)) return report(c, k + 1, b);
        }
        // An odd entry may be left over. With first = 145 and c + k odd, the pair loop does not
        // run at all and this is the only test.
        if (k < LUT_SLOPES && unusable(B::get32(q))) return report(c, k, B::get32(q));
    }
    return nullptr;
}

void encode_in_words(const BallisticsTable& table, uint8_t* out) {
    using B = Body<true>;
    uint8_t* p = out + LUT_PARAMS_BYTES;
    int c = 0;
    for (int i = 0; i < LUT_HEIGHTS; ++i) {
        for (int j = 0; j < LUT_DISTANCES; ++j, ++c, p += LUT_RECORD_BYTES) {
            B::put16(p, table.min_angle[i][j]);
            const LutEntry* cell = table.lut[i][j];
            uint8_t* q = p + 2;
            int k = 0;
            // An even cell has its entry 0 off the word boundary, so it goes by halves: 1 entry,
            // 72 pairs and 1 left over make 146. An odd cell is 73 pairs exactly.
            if (c % 2 == 0) {
                B::put32(q, cell[0].speed);
                B::put16(q + 4, cell[0].mid_height);
                k = 1;
                q += 6;
            }
            for (; k + 1 < LUT_SLOPES; k += 2, q += 12) {
                const uint32_t a = static_cast<uint32_t>(cell[k].speed);
                const uint32_t b = static_cast<uint32_t>(cell[k + 1].speed);
                put_word(q, a);
                // The cast to uint16_t stops sign extension: a mid_height of -1 would otherwise
                // set the high half as well and wipe out the low half of b. A b of 0x00012345
                // leaves 2345 here and 0001 in the next word.
                put_word(q + 4, static_cast<uint16_t>(cell[k].mid_height) | b << 16);
                put_word(q + 8, b >> 16 | uint32_t{static_cast<uint16_t>(cell[k + 1].mid_height)} << 16);
            }
            if (k < LUT_SLOPES) {
                B::put32(q, cell[k].speed);
                B::put16(q + 4, cell[k].mid_height);
            }
        }
    }
}

void decode_in_words(const uint8_t* in, BallisticsTable& table) {
    using B = Body<true>;
    const uint8_t* p = in + LUT_PARAMS_BYTES;
    int c = 0;
    for (int i = 0; i < LUT_HEIGHTS; ++i) {
        for (int j = 0; j < LUT_DISTANCES; ++j, ++c, p += LUT_RECORD_BYTES) {
            table.min_angle[i][j] = B::get16(p);
            LutEntry* cell = table.lut[i][j];
            const uint8_t* q = p + 2;
            int k = 0;
            // The same split by parity as in encode_in_words.
            if (c % 2 == 0) {
                cell[0] = {B::get32(q), B::get16(q + 4)};
                k = 1;
                q += 6;
            }
            for (; k + 1 < LUT_SLOPES; k += 2, q += 12) {
                const uint32_t w0 = word_at(q), w1 = word_at(q + 4), w2 = word_at(q + 8);
                // The cast to int16_t keeps the low half and gives it back its sign.
                cell[k] = {static_cast<int32_t>(w0), static_cast<int16_t>(w1)};
                cell[k + 1] = {static_cast<int32_t>(w1 >> 16 | w2 << 16), static_cast<int16_t>(w2 >> 16)};
            }
            if (k < LUT_SLOPES) cell[k] = {B::get32(q), B::get16(q + 4)};
        }
    }
}

// The checksum: over the file's little-endian 32-bit words (a last part
// word padded with zeros), their running sum and the sum of the running
// sums, each modulo 2^32. Two additions a word keep a start with the cache
// cheap on the console: a byte-wise hash with a 64-bit multiply cost it 14 M
// instructions there.
constexpr char SUM_WORD[] = "words-64 ";
static_assert(LUT_SUM_TEXT_BYTES == sizeof SUM_WORD - 1 + 16 + 1);

// b adds up a after every word, so order counts: words 1, 2 give a = 3, b = 4, while 2, 1 give a =
// 3, b = 5.
uint64_t file_sum(const uint8_t* bytes, size_t n) {
    uint32_t a = 0, b = 0;
    size_t i = 0;
    if (std::endian::native == std::endian::little && reinterpret_cast<uintptr_t>(bytes) % 4 == 0) {
        const uint8_t* p = std::assume_aligned<4>(bytes);
        // Only whole blocks of 32 bytes go this way, and the loop below takes the rest. For n = 70
        // that is 64 bytes here, then one full word and one of two bytes padded with zeros. Both
        // ways must give the same sum, since the address decides which is used.
        const uint8_t* const end = p + n / 32 * 32;
        for (; p != end; p += 32) {
            uint32_t w[8];
            memcpy(w, std::assume_aligned<4>(p), 32);
            for (uint32_t v : w) a += v, b += a;
        }
        i = n / 32 * 32;
    }
    for (; i < n; i += 4) {
        uint32_t w = 0;
        for (size_t k = 0; k < 4 && i + k < n; ++k) w |= uint32_t{bytes[i + k]} << (8 * k);
        a += w, b += a;
    }
    return uint64_t{b} << 32 | a;
}

}  // namespace

// Fills only the first 84 bytes and leaves the body alone.
void table_body::put_parameter_block(uint8_t* image) {
    uint8_t* p = image;
    for (int w = 0; w < 21; ++w) put32(p, table_params[w]);
}

void encode_ballistics_file(const BallisticsTable& table, uint8_t* out) {
    table_body::put_parameter_block(out);
    if (in_words(out)) encode_in_words(table, out);
    else if (in_halves(out)) Codec<true>::encode(table, out);
    else Codec<false>::encode(table, out);
}

// Neither the size nor the parameter block is looked at: in must hold LUT_FILE_BYTES bytes.
void decode_ballistics_file(const uint8_t* in, BallisticsTable& table) {
    if (in_words(in)) decode_in_words(in, table);
    else if (in_halves(in)) Codec<true>::decode(in, table);
    else Codec<false>::decode(in, table);
}

// The order matters: params_match needs 84 bytes, and the cell checks need the whole image. A file
// of another length made with other parameters is reported for its parameters. These early answers
// are literals and leave why untouched; a cell's fault returns why itself, so it lasts only as
// long as the caller's buffer.
const char* ballistics_file_fault(const uint8_t* bytes, size_t size, char* why, size_t why_size) {
    if (size == 0) return "empty file";
    if (size < static_cast<size_t>(LUT_PARAMS_BYTES)) return "shorter than its parameter block";
    if (!params_match(bytes)) return "made with other table parameters";
    if (size < static_cast<size_t>(LUT_FILE_BYTES)) return "cut short";
    if (size > static_cast<size_t>(LUT_FILE_BYTES)) return "longer than a table";
    if (in_words(bytes)) return fault_in_words(bytes, why, why_size);
    return in_halves(bytes) ? Codec<true>::fault(bytes, why, why_size)
                            : Codec<false>::fault(bytes, why, why_size);
}

// The zero-padded 16 digits, b before a, keep the text at 26 characters for any sum, and the array
// has one more for the closing zero.
void ballistics_sum_text(const uint8_t* bytes, size_t n, char (&text)[LUT_SUM_TEXT_BYTES + 1]) {
    snprintf(text, sizeof text, "%s%016llx\n", SUM_WORD, static_cast<unsigned long long>(file_sum(bytes, n)));
}
