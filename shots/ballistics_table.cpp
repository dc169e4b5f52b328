// The ballistics table: for every target height, distance and launch slope,
// the launch speed that arrives there and the height it has half-way. It is
// built once by simulation and cached in "ballistics_lut.dat".
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "shots/flight_model.hpp"
#include "shots/shots.hpp"

LutEntry*** lut = nullptr;
int16_t** min_angle = nullptr;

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

bool allocate_ballistics_table() {
    // Zero-filled row arrays, so that a second call after a failure only
    // fills in what is still missing.
    if (!lut) {
        lut = static_cast<LutEntry***>(calloc(LUT_HEIGHTS, sizeof(LutEntry**)));
        if (!lut) {
            fprintf(stderr, "malloc returned null on lut\n");
            return false;
        }
    }
    for (int i = 0; i < LUT_HEIGHTS; ++i) {
        if (!lut[i]) {
            lut[i] = static_cast<LutEntry**>(calloc(LUT_DISTANCES, sizeof(LutEntry*)));
            if (!lut[i]) {
                fprintf(stderr, "malloc returned null on lut[%d]\n", i);
                return false;
            }
        }
        for (int j = 0; j < LUT_DISTANCES; ++j) {
            if (lut[i][j]) continue;
            lut[i][j] = static_cast<LutEntry*>(calloc(LUT_SLOPES, sizeof(LutEntry)));
            if (!lut[i][j]) {
                fprintf(stderr, "malloc returned null on lut[%d][%d]\n", i, j);
                return false;
            }
        }
    }
    if (!min_angle) {
        min_angle = static_cast<int16_t**>(calloc(LUT_HEIGHTS, sizeof(int16_t*)));
        if (!min_angle) {
            fprintf(stderr, "malloc returned null on min_angle\n");
            return false;
        }
    }
    for (int i = 0; i < LUT_HEIGHTS; ++i) {
        if (min_angle[i]) continue;
        min_angle[i] = static_cast<int16_t*>(calloc(LUT_DISTANCES, sizeof(int16_t)));
        if (!min_angle[i]) {
            fprintf(stderr, "malloc returned null on min_angle[%d]\n", i);
            return false;
        }
    }
    return true;
}

namespace {

// How the build is made fast without changing one byte of the table.
//
// A model run's answer for a distance d comes from the last point of the path
// short of d and the first at or past it, and the iteration does not depend
// on d except for when it stops. So one flight of a (speed, slope) launch out
// to the farthest distance answers every distance and every half distance of
// the table exactly as separate runs would (the half distances, at most 3312,
// all come before the first distance). A whole build asks about some 47 800
// launches instead of making 2.5 million runs.
//
// The searches of one cell column — the 64 target heights at one distance
// and slope — all start at the same speed and take the same turns for as long
// as the arrival height sends them the same way; they are walked together as
// one tree, so that each (speed, distance) is looked at once however many
// searches pass through it. Every search still ends on the speed it would
// have found alone.

// One flown launch of a slope: where its recorded path (kept in the slope's
// path pool) crosses each distance and each half distance of the table. The
// heights there are interpolated only when a search asks for them: a build
// asks for about 534 000 of the 1.5 million end heights and needs the mid
// heights of its 207 000 usable entries only.
struct Flight {
    uint32_t path;                          // point 0 of this lane in the pool
    bool arrives;
    int16_t end_step[LUT_DISTANCES];        // first point at or past distance j
    int16_t mid_step[LUT_DISTANCES];        // first point at or past half of it
};

// The model's 16.16 fraction ((mark - t0) << 16) / (t1 - t0) without a
// divide: for a step of d < 256 units and 0 < mark - t0 <= d, multiplying by
// ceil(2^32 / d) and keeping the high word is exact (the rounding error of
// the reciprocal, below d, times the numerator, below 2^24, stays below
// 2^32). Longer steps, which the table's launches never make, divide.
struct Reciprocals {
    uint64_t r[256];
};
constexpr Reciprocals make_reciprocals() {
    Reciprocals rc{};
    for (uint64_t d = 1; d < 256; ++d) rc.r[d] = ((uint64_t(1) << 32) + d - 1) / d;
    return rc;
}
constexpr Reciprocals RECIPROCALS = make_reciprocals();

inline int32_t interpolate(int32_t mark, int32_t t0, int32_t h0, int32_t t1, int32_t h1) {
    const int32_t d = t1 - t0;
    if (d >= 256) return model_interpolate(mark, t0, h0, t1, h1);
    const uint64_t x = static_cast<uint64_t>(mark - t0) << 16;
    const int32_t f = static_cast<int32_t>((x * RECIPROCALS.r[d]) >> 32);
    return h0 + ((f * (h1 - h0)) >> 16);
}

constexpr int32_t FIRST_HALF = lut_distance(0) >> 1;
constexpr int32_t FIRST_DISTANCE = lut_distance(0);
constexpr int32_t LAST_DISTANCE = lut_distance(LUT_DISTANCES - 1);
constexpr int32_t LAST_HALF = LAST_DISTANCE >> 1;

// How many distances, or half distances, lie at or before t (0..32).
constexpr int32_t distances_reached(int32_t t) {
    const int32_t c = ((t - FIRST_DISTANCE) >> 5) + 1;
    return c < 0 ? 0 : c > LUT_DISTANCES ? LUT_DISTANCES : c;
}
constexpr int32_t halves_reached(int32_t t) {
    const int32_t c = ((t - FIRST_HALF) >> 4) + 1;
    return c < 0 ? 0 : c > LUT_DISTANCES ? LUT_DISTANCES : c;
}

// Several flights flown side by side, four to a vector and two vectors: a
// flight is a long chain of dependent multiplies, and the lanes let the
// processor work on eight chains at once. The arithmetic is the model step's, lane by lane
// (the same products, the same arithmetic shifts; none of them leaves the
// 32-bit range for the table's launches). The flight loop only records the
// path; the marks are found afterwards. Flights that land early keep flying
// with the others; their extra points are never looked at (and, for the
// table's launches, stay far inside the 32-bit range: at most about 480
// steps, so t < 80 000 and h > -200 000).
typedef int32_t Quad __attribute__((vector_size(16)));
constexpr int QUADS = 2;
constexpr int LANES = 4 * QUADS;
constexpr int POINT = 2 * LANES;   // ints per step of the shared path: t of every lane, then h

struct FlightScratch {
    std::vector<int32_t> path;     // [step * POINT + lane] is t, [... + LANES + lane] is h
    int max_steps = 0;
};

inline Quad quad_drag(Quad v) {
    const Quad k = (((v * v) >> 16) * MODEL_DRAG_FACTOR) >> 16;
    const Quad sign = v >> 31;                 // -1 where v < 0
    return (k ^ sign) - sign;
}

// model_step on four lanes.
inline void quad_step(Quad& t, Quad& h, Quad& vz, Quad& vh) {
    const Quad v = vz - MODEL_GRAVITY;
    vz = v - ((MODEL_STEP * quad_drag(v)) >> 12);
    vh = vh - ((MODEL_STEP * quad_drag(vh)) >> 12);
    h += (MODEL_STEP * vz) >> 16;
    t += (MODEL_STEP * vh) >> 16;
}

// Finds, for one lane of a recorded path whose point `last` is at or past
// the farthest distance, the points that cross each distance and half
// distance. Walking backward, each count c of marks passed gets the earliest
// point that has passed c of them; the point crossing mark j is then the
// earliest that has passed more than j. The stretch between the last half
// distance and the first distance has no marks and is only skipped over.
void find_crossings(const int32_t* path, int last, Flight& f) {
    int first_end[LUT_DISTANCES + 1], first_mid[LUT_DISTANCES + 1];
    for (int c = 0; c <= LUT_DISTANCES; ++c) first_end[c] = first_mid[c] = INT16_MAX;
    int n = last;
    for (int32_t t; (t = path[n * POINT]) >= FIRST_DISTANCE; --n) first_end[distances_reached(t)] = n;
    while (path[n * POINT] >= LAST_HALF) --n;
    first_mid[LUT_DISTANCES] = n + 1;
    for (int32_t t; (t = path[n * POINT]) >= FIRST_HALF; --n) first_mid[halves_reached(t)] = n;
    int end_step = INT16_MAX, mid_step = INT16_MAX;
    for (int j = LUT_DISTANCES - 1; j >= 0; --j) {
        end_step = first_end[j + 1] < end_step ? first_end[j + 1] : end_step;
        mid_step = first_mid[j + 1] < mid_step ? first_mid[j + 1] : mid_step;
        f.end_step[j] = static_cast<int16_t>(end_step);
        f.mid_step[j] = static_cast<int16_t>(mid_step);
    }
}

// Flies LANES launches side by side into the path buffer; returns the last
// step, the first at which every lane is at or past the farthest distance.
// Every step of an advancing launch covers at least 1, so max_steps reaches
// it in any case.
int fly_path_portable(const ModelState* launch, int32_t* path, int max_steps) {
    static_assert(QUADS == 2);
    Quad t0{}, h0{}, vz0, vh0, t1{}, h1{}, vz1, vh1;
    for (int l = 0; l < 4; ++l) {
        vz0[l] = launch[l].vz;
        vh0[l] = launch[l].vh;
        vz1[l] = launch[4 + l].vz;
        vh1[l] = launch[4 + l].vh;
    }
    for (int m = 0; m < POINT; ++m) path[m] = 0;
    int step = 1;
    for (int32_t* p = path + POINT; step < max_steps; ++step, p += POINT) {
        quad_step(t0, h0, vz0, vh0);
        quad_step(t1, h1, vz1, vh1);
        memcpy(p, &t0, sizeof t0);
        memcpy(p + 4, &t1, sizeof t1);
        memcpy(p + LANES, &h0, sizeof h0);
        memcpy(p + LANES + 4, &h1, sizeof h1);
        const Quad any_short = (t0 < LAST_DISTANCE) | (t1 < LAST_DISTANCE);
        if ((any_short[0] | any_short[1] | any_short[2] | any_short[3]) == 0) break;
    }
    return step;
}

#if defined(__SSE2__)
// The same flight with the velocities in 16-bit lanes, eight to a register.
// It gives the same values as the 32-bit step as long as every velocity stays
// within 16 bits, which holds when both launch components lie within
// +-16384 and vh is positive: vz can only fall toward about -20300 (where
// drag balances gravity) and vh only slows toward 1024. Then:
//   (v * v) >> 16            is the high half of the 16-bit product v * v,
//   (k * 4171) >> 16         likewise (k < 6400),
//   (1320 * drag) >> 12      is the high half of drag * (1320 * 16),
//   (1320 * v) >> 16         is the high half of v * 1320,
// each high half taken with the sign, so rounded toward minus infinity like
// the arithmetic shift. t is kept with a saturating add: exact below 32767,
// and a lane that has landed only needs to stay past the farthest distance.
bool fits_short_lanes(const ModelState* launch) {
    for (int l = 0; l < LANES; ++l) {
        if (launch[l].vz < -16384 || launch[l].vz > 16384) return false;
        if (launch[l].vh <= 0 || launch[l].vh > 16384) return false;
    }
    return true;
}

int fly_path_sse2(const ModelState* launch, int32_t* path, int max_steps) {
    static_assert(LANES == 8);
    alignas(16) int16_t vz_start[LANES], vh_start[LANES];
    for (int l = 0; l < LANES; ++l) {
        vz_start[l] = static_cast<int16_t>(launch[l].vz);
        vh_start[l] = static_cast<int16_t>(launch[l].vh);
    }
    __m128i vz = _mm_load_si128(reinterpret_cast<const __m128i*>(vz_start));
    __m128i vh = _mm_load_si128(reinterpret_cast<const __m128i*>(vh_start));
    __m128i t = _mm_setzero_si128(), h_low = _mm_setzero_si128(), h_high = _mm_setzero_si128();
    const __m128i gravity = _mm_set1_epi16(MODEL_GRAVITY);
    const __m128i drag_factor = _mm_set1_epi16(MODEL_DRAG_FACTOR);
    const __m128i drag_step = _mm_set1_epi16(MODEL_STEP * 16);
    const __m128i move_step = _mm_set1_epi16(MODEL_STEP);
    const __m128i last = _mm_set1_epi16(LAST_DISTANCE);
    auto drag = [&](__m128i v) {
        const __m128i k = _mm_mulhi_epi16(_mm_mulhi_epi16(v, v), drag_factor);
        const __m128i sign = _mm_srai_epi16(v, 15);
        return _mm_sub_epi16(_mm_xor_si128(k, sign), sign);
    };
    for (int m = 0; m < POINT; ++m) path[m] = 0;
    int step = 1;
    for (int32_t* p = path + POINT; step < max_steps; ++step, p += POINT) {
        const __m128i v = _mm_sub_epi16(vz, gravity);
        vz = _mm_sub_epi16(v, _mm_mulhi_epi16(drag(v), drag_step));
        vh = _mm_sub_epi16(vh, _mm_mulhi_epi16(drag(vh), drag_step));
        const __m128i dh = _mm_mulhi_epi16(vz, move_step);
        t = _mm_adds_epi16(t, _mm_mulhi_epi16(vh, move_step));
        h_low = _mm_add_epi32(h_low, _mm_srai_epi32(_mm_unpacklo_epi16(dh, dh), 16));
        h_high = _mm_add_epi32(h_high, _mm_srai_epi32(_mm_unpackhi_epi16(dh, dh), 16));
        __m128i* q = reinterpret_cast<__m128i*>(p);
        _mm_storeu_si128(q, _mm_srai_epi32(_mm_unpacklo_epi16(t, t), 16));
        _mm_storeu_si128(q + 1, _mm_srai_epi32(_mm_unpackhi_epi16(t, t), 16));
        _mm_storeu_si128(q + 2, h_low);
        _mm_storeu_si128(q + 3, h_high);
        if (_mm_movemask_epi8(_mm_cmplt_epi16(t, last)) == 0) break;
    }
    return step;
}
#endif

// Flies 1..LANES launches of one slope, all of which advance, and appends
// their path to the pool.
void fly_lanes(const int32_t* speeds, Flight* const* flights, int n, int32_t slope,
               int32_t norm, bool portable, FlightScratch& scratch, std::vector<int32_t>& pool) {
    ModelState launch[LANES];
    for (int l = 0; l < LANES; ++l) launch[l] = model_launch(speeds[l < n ? l : 0], slope, norm);
    int32_t* const path = scratch.path.data();
    int last;
#if defined(__SSE2__)
    if (!portable && fits_short_lanes(launch))
        last = fly_path_sse2(launch, path, scratch.max_steps);
    else
#endif
        last = fly_path_portable(launch, path, scratch.max_steps);
    (void)portable;  // unused where there is only the portable flight
    const uint32_t base = static_cast<uint32_t>(pool.size());
    pool.insert(pool.end(), path, path + (last + 1) * POINT);
    for (int l = 0; l < n; ++l) {
        flights[l]->path = base + static_cast<uint32_t>(l);
        flights[l]->arrives = true;
        find_crossings(pool.data() + base + l, last, *flights[l]);
    }
}

// Flies n launches of one slope, in the order given (by speed, so that the
// flights sharing lanes take about as long).
void fly_all(const int32_t* speeds, Flight* const* flights, int n, int32_t slope, int32_t norm,
             bool portable, FlightScratch& scratch, std::vector<int32_t>& pool) {
    int32_t batch[LANES];
    Flight* batch_flights[LANES];
    int filled = 0;
    for (int q = 0; q < n; ++q) {
        if (!model_advances(model_launch(speeds[q], slope, norm))) {
            flights[q]->arrives = false;   // like the model: never arrives
            continue;
        }
        batch[filled] = speeds[q];
        batch_flights[filled++] = flights[q];
        if (filled == LANES) {
            fly_lanes(batch, batch_flights, filled, slope, norm, portable, scratch, pool);
            filled = 0;
        }
    }
    if (filled > 0) fly_lanes(batch, batch_flights, filled, slope, norm, portable, scratch, pool);
}

// The flights of one slope, each flown once, the first time it is asked for.
struct SlopeFlights {
    static constexpr int SPEEDS = LUT_GREATEST_SPEED - LUT_LEAST_SPEED + 1;
    int32_t slope = 0, norm = 0;
    bool portable = false;              // never the 16-bit flight
    uint32_t generation = 0;
    std::vector<uint32_t> seen = std::vector<uint32_t>(SPEEDS, 0);
    std::vector<uint32_t> slot = std::vector<uint32_t>(SPEEDS, 0);
    std::vector<Flight> flights;
    std::vector<int32_t> pool;          // the recorded paths of this slope
    std::vector<int32_t> wanted;
    std::vector<Flight*> outs;
    FlightScratch scratch;

    SlopeFlights() {
        flights.reserve(2048);
        pool.reserve(1 << 18);
        scratch.max_steps = LAST_DISTANCE + 1;
        scratch.path.resize(static_cast<size_t>(scratch.max_steps) * POINT);
    }
    void start(int32_t new_slope) {
        slope = new_slope;
        norm = slope_norm(new_slope);
        ++generation;
        flights.clear();
        pool.clear();
    }
    // Notes a speed to fly unless it has been flown or noted already.
    void want(int32_t speed) {
        const int32_t n = speed - LUT_LEAST_SPEED;
        if (seen[n] == generation) return;
        seen[n] = generation;
        slot[n] = static_cast<uint32_t>(flights.size());
        flights.emplace_back();
        wanted.push_back(speed);
    }
    void fly_wanted() {
        std::sort(wanted.begin(), wanted.end());
        outs.clear();
        for (int32_t speed : wanted) outs.push_back(&flights[slot[speed - LUT_LEAST_SPEED]]);
        fly_all(wanted.data(), outs.data(), static_cast<int>(wanted.size()), slope, norm, portable,
                scratch, pool);
        wanted.clear();
    }
    int32_t height_at(const Flight& f, int32_t mark, int step) const {
        const int32_t* q1 = pool.data() + f.path + step * POINT;
        const int32_t* q0 = q1 - POINT;
        return interpolate(mark, q0[0], q0[LANES], q1[0], q1[LANES]);
    }
    // The model's end_height and mid_height for distance j.
    int32_t end_height(int32_t speed, int32_t j) const {
        const Flight& f = flights[slot[speed - LUT_LEAST_SPEED]];
        return f.arrives ? height_at(f, lut_distance(j), f.end_step[j]) : INT32_MIN;
    }
    int16_t mid_height(int32_t speed, int32_t j) const {
        const Flight& f = flights[slot[speed - LUT_LEAST_SPEED]];
        return f.arrives ? static_cast<int16_t>(height_at(f, lut_distance(j) >> 1, f.mid_step[j]))
                         : int16_t{0};
    }
};

// One node of the joint search of a cell column: the searches of the target
// heights i in [first, end) have all come to the same probe v with the same
// bounds.
struct SearchNode {
    int32_t j;
    int32_t lo, hi, v;
    int32_t first, end;
};

// Height indexes i whose target -2048 + 64 i lies at or above `height`, and
// above it, as the first such index (both may be any int32 height).
int32_t first_target_at_or_above(int64_t height) {
    const int64_t i = -((-(height - lut_height(0))) >> 6);   // ceil((height - first) / 64)
    return static_cast<int32_t>(i < 0 ? 0 : i > LUT_HEIGHTS ? LUT_HEIGHTS : i);
}
int32_t first_target_above(int64_t height) {
    const int64_t i = ((height - lut_height(0)) >> 6) + 1;   // floor(...) + 1
    return static_cast<int32_t>(i < 0 ? 0 : i > LUT_HEIGHTS ? LUT_HEIGHTS : i);
}

}  // namespace

void build_ballistics_table(bool portable_flight) {
    SlopeFlights flights;
    flights.portable = portable_flight;
    std::vector<SearchNode> nodes, next;
    nodes.reserve(4096);
    next.reserve(4096);
    // The entries of one slope lie 876 bytes apart in the table; they are
    // gathered slope by slope here, [k][i][j], and put in place at the end.
    std::vector<LutEntry> by_slope(static_cast<size_t>(LUT_SLOPES) * LUT_HEIGHTS * LUT_DISTANCES);
    // One slope at a time, and within it every cell column's search tree a
    // level at a time: the speeds a level needs are flown together first.
    for (int k = 0; k < LUT_SLOPES; ++k) {
        flights.start(lut_slope(k));
        flights.want(LUT_GREATEST_SPEED);
        flights.want(LUT_LEAST_SPEED);
        flights.fly_wanted();
        LutEntry* const column = by_slope.data() + static_cast<size_t>(k) * LUT_HEIGHTS * LUT_DISTANCES;
        nodes.clear();
        for (int j = 0; j < LUT_DISTANCES; ++j) {
            // A search runs where the slowest launch arrives below the target
            // and the fastest above it.
            const int32_t top = flights.end_height(LUT_GREATEST_SPEED, j);
            const int32_t bottom = flights.end_height(LUT_LEAST_SPEED, j);
            const int32_t first = first_target_above(bottom);
            const int32_t end = first_target_at_or_above(top);
            for (int i = 0; i < LUT_HEIGHTS; ++i) {
                if (i >= first && i < end) continue;
                column[i * LUT_DISTANCES + j] = {LUT_NO_SPEED, 0};
            }
            if (first < end)
                nodes.push_back({j, LUT_LEAST_SPEED, LUT_GREATEST_SPEED, LUT_FIRST_GUESS, first, end});
        }
        while (!nodes.empty()) {
            for (const SearchNode& n : nodes) flights.want(n.v);
            flights.fly_wanted();
            next.clear();
            for (const SearchNode& n : nodes) {
                const int32_t e = flights.end_height(n.v, n.j);
                // Targets more than the tolerance below the arrival height go
                // on with slower speeds, those more than it above with faster
                // ones; those within it (one at most) have their speed.
                int32_t low_end = first_target_at_or_above(int64_t(e) - LUT_TOLERANCE);
                int32_t high_first = first_target_above(int64_t(e) + LUT_TOLERANCE);
                low_end = low_end < n.first ? n.first : low_end > n.end ? n.end : low_end;
                high_first = high_first < low_end ? low_end : high_first > n.end ? n.end : high_first;
                for (int32_t i = low_end; i < high_first; ++i)
                    column[i * LUT_DISTANCES + n.j] = {n.v, flights.mid_height(n.v, n.j)};
                if (n.first < low_end)
                    next.push_back({n.j, n.lo, n.v, n.lo + ((n.v - n.lo) >> 1), n.first, low_end});
                if (high_first < n.end)
                    next.push_back({n.j, n.v, n.hi, n.v + ((n.hi - n.v) >> 1), high_first, n.end});
            }
            nodes.swap(next);
        }
    }
    // Every search ends with a speed, so an entry without one carries the
    // mid_height of the usable entry before it in the order i, j, k: that was
    // the last run of the most recent search. Before the first search: 0.
    int16_t carried = 0;
    for (int i = 0; i < LUT_HEIGHTS; ++i) {
        for (int j = 0; j < LUT_DISTANCES; ++j) {
            LutEntry* cell = lut[i][j];
            int16_t first = -1;
            for (int k = 0; k < LUT_SLOPES; ++k) {
                cell[k] = by_slope[(static_cast<size_t>(k) * LUT_HEIGHTS + i) * LUT_DISTANCES + j];
                if (cell[k].speed == LUT_NO_SPEED) {
                    cell[k].mid_height = carried;
                } else {
                    carried = cell[k].mid_height;
                    if (first < 0) first = static_cast<int16_t>(k);
                }
            }
            // A cell with no usable entry keeps its zero fill.
            min_angle[i][j] = first < 0 ? 0 : first;
        }
    }
}

namespace {

void put32(uint8_t*& p, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
    p += 4;
}
void put16(uint8_t*& p, int16_t v) {
    const uint16_t u = static_cast<uint16_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p += 2;
}
int32_t get32(const uint8_t*& p) {
    const uint32_t u = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                       uint32_t(p[3]) << 24;
    p += 4;
    return static_cast<int32_t>(u);
}
int16_t get16(const uint8_t*& p) {
    const uint16_t u = static_cast<uint16_t>(p[0] | p[1] << 8);
    p += 2;
    return static_cast<int16_t>(u);
}

bool params_match(const uint8_t* image) {
    const uint8_t* p = image;
    bool same = true;
    for (int w = 0; w < 21; ++w) same &= get32(p) == table_params[w];
    return same;
}

// Writes the cache beside its final name and renames it into place only when
// complete, so a reader never meets half a file and a failed write leaves the
// previous file as it was. A cache that cannot be written costs nothing but
// the next start's build.
void write_cache(const uint8_t* image) {
    char temp[] = "ballistics_lut.dat.XXXXXX";
    const int fd = mkstemp(temp);
    if (fd < 0) {
        perror(LUT_FILE_NAME);
        return;
    }
    const mode_t mask = umask(0);
    umask(mask);
    bool ok = fchmod(fd, 0666 & ~mask) == 0;
    size_t done = 0;
    while (ok && done < static_cast<size_t>(LUT_FILE_BYTES)) {
        const ssize_t n = write(fd, image + done, LUT_FILE_BYTES - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    ok = ok && fsync(fd) == 0;
    if (ok) {
        ok = close(fd) == 0;
    } else {
        const int saved = errno;
        close(fd);
        errno = saved;
    }
    ok = ok && rename(temp, LUT_FILE_NAME) == 0;
    if (!ok) {
        perror(LUT_FILE_NAME);
        unlink(temp);
    }
}

}  // namespace

void encode_ballistics_file(uint8_t* out) {
    uint8_t* p = out;
    for (int w = 0; w < 21; ++w) put32(p, table_params[w]);
    for (int i = 0; i < LUT_HEIGHTS; ++i) {
        for (int j = 0; j < LUT_DISTANCES; ++j) {
            put16(p, min_angle[i][j]);
            const LutEntry* cell = lut[i][j];
            for (int k = 0; k < LUT_SLOPES; ++k) {
                put32(p, cell[k].speed);
                put16(p, cell[k].mid_height);
            }
        }
    }
}

void decode_ballistics_file(const uint8_t* in) {
    const uint8_t* p = in + LUT_PARAMS_BYTES;
    for (int i = 0; i < LUT_HEIGHTS; ++i) {
        for (int j = 0; j < LUT_DISTANCES; ++j) {
            min_angle[i][j] = get16(p);
            LutEntry* cell = lut[i][j];
            for (int k = 0; k < LUT_SLOPES; ++k) {
                cell[k].speed = get32(p);
                cell[k].mid_height = get16(p);
            }
        }
    }
}

const char* ballistics_file_fault(const uint8_t* bytes, size_t size, char* why, size_t why_size) {
    if (size == 0) return "empty file";
    if (size < static_cast<size_t>(LUT_PARAMS_BYTES)) return "shorter than its parameter block";
    if (!params_match(bytes)) return "made with other table parameters";
    if (size < static_cast<size_t>(LUT_FILE_BYTES)) return "cut short";
    if (size > static_cast<size_t>(LUT_FILE_BYTES)) return "longer than a table";
    // Aiming starts at a cell's min_angle and may walk on to any entry after
    // it, so each of those must hold a speed the builder could have found.
    const uint8_t* p = bytes + LUT_PARAMS_BYTES;
    for (int i = 0; i < LUT_HEIGHTS; ++i) {
        for (int j = 0; j < LUT_DISTANCES; ++j) {
            const uint8_t* record = p;
            p += LUT_RECORD_BYTES;
            const int32_t first = get16(record);
            if (first < 0 || first >= LUT_SLOPES) {
                snprintf(why, why_size, "cell %d, %d: first slope index %d outside 0..%d", i, j,
                         first, LUT_SLOPES - 1);
                return why;
            }
            record += 6 * first;
            for (int k = first; k < LUT_SLOPES; ++k) {
                const int32_t speed = get32(record);
                record += 2;
                if (speed < LUT_LEAST_SPEED || speed > LUT_GREATEST_SPEED) {
                    snprintf(why, why_size, "cell %d, %d: entry %d has no usable speed (%d)", i,
                             j, k, speed);
                    return why;
                }
            }
        }
    }
    return nullptr;
}

namespace {

// The whole cache file, or as much of it as there is, up to one byte more
// than a cache holds so that a longer file shows too. Only a regular file is
// read: opening a pipe left in its place would wait for a writer forever.
// Null when read (present tells whether there was a file at all), otherwise
// what kept it from being read.
const char* read_cache(uint8_t* image, size_t& got, bool& present) {
    got = 0;
    present = false;
    const int fd = open(LUT_FILE_NAME, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? nullptr : strerror(errno);
    present = true;
    const char* fault = nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        fault = strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        fault = "not a regular file";
    } else {
        while (got < static_cast<size_t>(LUT_FILE_BYTES) + 1) {
            const ssize_t n = read(fd, image + got, LUT_FILE_BYTES + 1 - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fault = strerror(errno);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
    }
    close(fd);
    return fault;
}

}  // namespace

bool load_ballistics_cache(bool& rebuild) {
    rebuild = true;
    uint8_t* image = static_cast<uint8_t*>(malloc(LUT_FILE_BYTES + 1));
    if (!image) {
        fprintf(stderr, "malloc returned null on %s\n", LUT_FILE_NAME);
        return false;
    }
    size_t got = 0;
    bool present = false;
    if (const char* unreadable = read_cache(image, got, present)) {
        fprintf(stderr, "%s: %s; building the table anew\n", LUT_FILE_NAME, unreadable);
    } else if (present) {
        char why[96];
        const char* fault = ballistics_file_fault(image, got, why, sizeof why);
        if (!fault) {
            fputs("Ballistics look-up table loading...", stdout);
            decode_ballistics_file(image);
            fputs("Done\n", stdout);
            rebuild = false;
        } else {
            fprintf(stderr, "%s: %s; building the table anew\n", LUT_FILE_NAME, fault);
        }
    }
    free(image);
    return true;
}

bool prepare_ballistics_table() {
    if (!allocate_ballistics_table()) return false;
    bool rebuild = true;
    if (!load_ballistics_cache(rebuild)) return false;
    if (!rebuild) return true;
    uint8_t* image = static_cast<uint8_t*>(malloc(LUT_FILE_BYTES));
    if (!image) {
        fprintf(stderr, "malloc returned null on %s\n", LUT_FILE_NAME);
        return false;
    }
    fputs("Ballistics look-up table generation...", stdout);
    fflush(stdout);
    build_ballistics_table();
    fputs("Done\n", stdout);
    // The table is whole before the file is written: a file that cannot be
    // written is reported on a line of its own and costs only the next
    // start's build.
    fflush(stdout);
    encode_ballistics_file(image);
    write_cache(image);
    free(image);
    return true;
}
