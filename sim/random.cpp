#include "sim/random.hpp"

namespace {

constexpr int DEGREE = 31, SEPARATION = 3;
// The seeding turns every value over this many times before the first draw.
constexpr int WARM_UP_DRAWS = 10 * DEGREE;

}  // namespace

void seed_random(MatchRandom& r, uint32_t seed) {
    if (seed == 0) seed = 1;
    // Each word is 16807 times the one before, modulo 2^31 - 1, worked
    // without overflow by Schrage's split of the modulus. The first word is
    // the seed's bit pattern, taken as a signed 32-bit value, which is what
    // the multiplication starts from too.
    int32_t word = static_cast<int32_t>(seed);
    r.table[0] = seed;
    for (int i = 1; i < DEGREE; ++i) {
        const int32_t hi = word / 127773, lo = word % 127773;
        word = 16807 * lo - 2836 * hi;
        if (word < 0) word += 2147483647;
        r.table[i] = static_cast<uint32_t>(word);
    }
    r.front = SEPARATION;
    r.rear = 0;
    r.unused[0] = r.unused[1] = 0;
    for (int i = 0; i < WARM_UP_DRAWS; ++i) draw_random(r);
}

int32_t draw_random(MatchRandom& r) {
    // Unsigned, so the sum wraps as the generator means it to.
    const uint32_t sum = r.table[r.front] + r.table[r.rear];
    r.table[r.front] = sum;
    r.front = static_cast<uint8_t>(r.front + 1 == DEGREE ? 0 : r.front + 1);
    r.rear = static_cast<uint8_t>(r.rear + 1 == DEGREE ? 0 : r.rear + 1);
    return static_cast<int32_t>(sum >> 1);  // the lowest bit is the least random
}
