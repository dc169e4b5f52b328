// The ballistics table's builder: every cell's searches for the launch speed
// that arrives at its height, flown by the trajectory model, and the table's
// file image made of them. Pure computation, on several threads where the
// machine has them.
#include "ballistics/table_builder.hpp"

#include <sched.h>

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <vector>
#if !TENNIS_ONE_THREAD
#include <system_error>
#include <thread>
#endif
#include "ballistics/flight_model.hpp"
#include "ballistics/table_body.hpp"
#include "ballistics/table_file.hpp"
#include "ballistics/trajectory.hpp"

using table_body::Body;
using table_body::in_halves;

namespace {

// How the build is made cheap without changing one byte of the table.
//
// A model run's answer for a distance d comes from the last point of the path
// short of d and the first at or past it, and the iteration does not depend
// on d except for when it stops. So one flight of a (speed, slope) launch out
// to the farthest distance answers every distance and every half distance of
// the table exactly as separate runs would.
//
// The two components of a flight never meet, either: vh and t step on their
// own, and so do vz and h. Where a path crosses a mark, and how far into that
// step the mark lies, depend on the launch's vh alone; the heights at the two
// ends of the step on its vz alone. The 47 800 launches a build asks about
// have only about 4 750 distinct vh and 6 600 distinct vz, so each
// horizontal path is flown once for all its marks, each vertical one once as
// far as any launch needs it, and an arrival height is one multiply between
// two stored heights.
//
// The searches of one cell column — the 64 target heights at one distance
// and slope — all start at the same speed and take the same turns for as long
// as the arrival height sends them the same way; they are walked together as
// one tree, so that each (speed, distance) is looked at once however many
// searches pass through it. Every search still ends on the speed it would
// have found alone.

// The marks a path is followed to, nearest first: the 32 half distances (all
// of them short of the first distance), then the 32 distances.
constexpr int MARKS = 2 * LUT_DISTANCES;
constexpr int FIRST_END_MARK = LUT_DISTANCES;
struct Marks {
    int32_t at[MARKS];
};
constexpr Marks make_marks() {
    Marks m{};
    for (int j = 0; j < LUT_DISTANCES; ++j) {
        m.at[j] = lut_distance(j) >> 1;
        m.at[FIRST_END_MARK + j] = lut_distance(j);
    }
    return m;
}
constexpr Marks MARK = make_marks();
static_assert(MARK.at[FIRST_END_MARK - 1] < MARK.at[FIRST_END_MARK]);

// The model's 16.16 fraction ((mark - t0) << 16) / (t1 - t0) without a
// divide: for a step of d < 256 units and 0 < x = mark - t0 <= d, multiplying
// x << 16 by ceil(2^32 / d) and keeping the high word is exact (the rounding
// error of the reciprocal, below d, times x << 16, below 2^24, stays below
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

inline uint32_t fraction(int32_t x, int32_t d) {
    if (d < 256) return static_cast<uint32_t>((static_cast<uint64_t>(x) * RECIPROCALS.r[d]) >> 16);
    return static_cast<uint32_t>((x << 16) / d);
}

// Where a horizontal path crosses a mark, as one word: the first point at or
// past the mark in the low half, and the fraction f of that step, which is
// 1..65536, as f - 1 in the high half.
constexpr uint32_t crossing_word(uint32_t point, uint32_t f) { return (f - 1) << 16 | point; }
constexpr uint32_t crossing_point(uint32_t word) { return word & 0xFFFF; }

// The model's step of one component is a function of that component alone:
// its value after the step, and how far it moves. A build steps the same
// values again and again, flight after flight, so each is stepped once for
// a range of values and looked up (values outside it are stepped as ever).
struct Step {
    int16_t next, move;
};
template <void (*STEP)(int32_t&, int32_t&)>
struct StepTable {
    std::vector<Step> steps;
    // A copy of the table's place for a loop to keep in registers.
    struct View {
        const Step* at;
        int32_t low;
        uint32_t size;
        void step(int32_t& v, int32_t& moved) const {
            const uint32_t i = static_cast<uint32_t>(v - low);
            if (i >= size) return STEP(v, moved);
            moved += at[i].move;
            v = at[i].next;
        }
    };
    View view{nullptr, 0, 0};
    void cover(int32_t from, int32_t to) {
        steps.resize(static_cast<size_t>(to - from) + 1);
        for (int32_t v = from; v <= to; ++v) {
            int32_t next = v, moved = 0;
            STEP(next, moved);
            steps[static_cast<size_t>(v - from)] = Step{static_cast<int16_t>(next), static_cast<int16_t>(moved)};
        }
        view = View{steps.data(), from, static_cast<uint32_t>(steps.size())};
    }
};

// Flies the horizontal part of a launch whose vh advances and notes the
// crossing of every mark. Drag never takes vh below 1024, so each step moves
// at least as far as the first and the loop ends.
template <typename Across>
void cross_marks(int32_t vh, uint32_t* crossing, const Across across) {
    int32_t t = 0, next = MARK.at[0];
    int m = 0;
    for (uint32_t point = 1;; ++point) {
        const int32_t t0 = t;
        across.step(vh, t);
        if (t < next) continue;
        do {
            crossing[m] = crossing_word(point, fraction(next - t0, t - t0));
            if (++m == MARKS) return;
            next = MARK.at[m];
        } while (t >= next);
    }
}

// The vertical part of one launch velocity vz, flown as far as it has been
// asked for: its heights, point 0 (the launch) first, are kept in a block of
// the shared store, and vz and h are where the flight stopped.
struct Heights {
    int32_t vz, h;
    int32_t* at;
    uint16_t length, capacity;   // points: a path's crossing points are 16-bit
};

// Blocks of words that never move (so that launches keep pointers into
// them), cut from chunks in turn and never zeroed: every word is written
// before it is read. A block given back is taken again by a later one that
// fits in it, which keeps the build's peak heap near what it really holds
// (the console has 23 MB for everything).
template <typename T>
struct BlockStore {
    static constexpr uint32_t CHUNK = 1 << 14;   // words, and the most of one block
    std::vector<std::unique_ptr<T[]>> chunks;
    uint32_t used = CHUNK;                     // of the last chunk
    std::multimap<uint32_t, T*> spare;         // blocks given back, by size
    std::vector<std::pair<uint32_t, T*>> kept; // given back, still held until release()

    T* take(uint32_t n, uint32_t& got) {
        const auto fit = spare.lower_bound(n);
        if (fit != spare.end()) {
            got = fit->first;
            T* block = fit->second;
            spare.erase(fit);
            return block;
        }
        if (used + n > CHUNK) {
            chunks.emplace_back(new T[std::max(n, CHUNK)]);
            used = 0;
        }
        got = n;
        T* block = chunks.back().get() + used;
        used += n;
        return block;
    }
    // A block that nothing will read once release() is called, or now.
    void give_back(T* block, uint32_t n) { kept.emplace_back(n, block); }
    void give_back_now(T* block, uint32_t n) { spare.emplace(n, block); }
    void release() {
        for (const auto& [n, block] : kept) spare.emplace(n, block);
        kept.clear();
    }
};

// The paths of a whole build, shared by every slope, and the launches of the
// slope at hand.
struct Paths {
    // The horizontal crossings, MARKS words each, by vh - vh_low; a slot of
    // NO_SLOT has not been flown yet.
    static constexpr uint32_t NO_SLOT = UINT32_MAX;
    int32_t vh_low = 0, vz_low = 0;
    std::vector<uint32_t> crossing_slot;
    std::vector<const uint32_t*> crossings;    // by crossing slot
    BlockStore<uint32_t> crossing_words;
    std::vector<uint32_t> heights_slot;
    std::vector<Heights> heights;
    BlockStore<int32_t> pool;
    StepTable<model_step_across> across;
    StepTable<model_step_up> up;

    // One (speed, slope) launch: its crossings (null when it never advances,
    // like the model's launch that never arrives) and where its heights lie
    // in the pool.
    struct Launch {
        uint32_t generation;
        const uint32_t* crossing;
        const int32_t* heights;
    };
    static constexpr int SPEEDS = LUT_GREATEST_SPEED - LUT_LEAST_SPEED + 1;
    std::vector<Launch> launches = std::vector<Launch>(SPEEDS, Launch{0, nullptr, nullptr});
    uint32_t generation = 0;
    int32_t slope = 0, norm = 0;

    // Sized for the launch velocities of the table's speeds along the given
    // slope norms; the crossings never move once noted.
    const int32_t* norms_of;
    explicit Paths(const int32_t* norms) : norms_of(norms) {
        int32_t vh_high = 0, vz_high = 0;
        vh_low = INT32_MAX;
        vz_low = INT32_MAX;
        for (int k = 0; k < LUT_SLOPES; ++k) {
            for (int32_t speed : {LUT_LEAST_SPEED, LUT_GREATEST_SPEED}) {
                const ModelState s = model_launch(speed, lut_slope(k), norms[k]);
                vh_low = std::min(vh_low, s.vh);
                vh_high = std::max(vh_high, s.vh);
                vz_low = std::min(vz_low, s.vz);
                vz_high = std::max(vz_high, s.vz);
            }
        }
        crossing_slot.assign(static_cast<size_t>(vh_high - vh_low) + 1, NO_SLOT);
        heights_slot.assign(static_cast<size_t>(vz_high - vz_low) + 1, NO_SLOT);
        // A horizontal flight only slows (and not below 1024), so it never
        // leaves its launches' range; a vertical one falls toward where drag
        // meets gravity, which the lowest launch's fall shows.
        across.cover(vh_low, vh_high);
        int32_t vz = vz_low, h = 0, lowest = vz_low;
        for (int n = 0; n < 1000; ++n) {
            model_step_up(vz, h);
            lowest = std::min(lowest, vz);
        }
        up.cover(lowest, vz_high);
        // A slope's least vz is one of its extreme speeds' (vz grows with
        // the speed, or shrinks on a falling slope).
        for (int k = LUT_SLOPES - 1; k >= 0; --k) {
            const int32_t a = model_launch(LUT_LEAST_SPEED, lut_slope(k), norms[k]).vz;
            const int32_t b = model_launch(LUT_GREATEST_SPEED, lut_slope(k), norms[k]).vz;
            vz_floor[k] = std::min({a, b, k + 1 < LUT_SLOPES ? vz_floor[k + 1] : INT32_MAX});
        }
    }

    // The least vz any slope from k on launches with: a flight below it is
    // never asked for again.
    int32_t vz_floor[LUT_SLOPES];
    int32_t released_below = INT32_MIN;

    void start_slope(int k) {
        slope = lut_slope(k);
        norm = norms_of[k];
        ++generation;
        // No launch of the slope before holds a block given back during it,
        // and the flights that no slope from here on asks for make room for
        // those still to come (the slopes rise, and so do their least vz,
        // which keeps a first start's peak heap down).
        pool.release();
        for (int32_t vz = std::max(released_below, vz_low); vz < vz_floor[k]; ++vz) {
            const uint32_t slot = heights_slot[static_cast<size_t>(vz - vz_low)];
            if (slot == NO_SLOT) continue;
            Heights& p = heights[slot];
            if (p.at) pool.give_back_now(p.at, p.capacity);
            p = Heights{vz, 0, nullptr, 0, 0};
        }
        released_below = std::max(released_below, vz_floor[k]);
        // The launch's two divisions by the norm as a multiply by its
        // reciprocal r = ceil(2^32 / norm) = (2^32 + e) / norm: for 0 <= x,
        // (x * r) >> 32 is floor(x / norm) + floor(x * e / (norm * 2^32) +
        // the fraction of x / norm), exact when x * e < 2^32, as the
        // fraction is at most (norm - 1) / norm. Checked here for the
        // largest |x| of the slope; otherwise the launch divides.
        reciprocal = ((uint64_t{1} << 32) + static_cast<uint64_t>(norm) - 1) / static_cast<uint64_t>(norm);
        const uint64_t e = reciprocal * static_cast<uint64_t>(norm) - (uint64_t{1} << 32);
        const uint64_t largest = static_cast<uint64_t>(LUT_GREATEST_SPEED) *
                                 static_cast<uint64_t>(std::max(int32_t{256}, slope < 0 ? -slope : slope));
        by_reciprocal = reciprocal < (uint64_t{1} << 32) && largest * e < (uint64_t{1} << 32);
    }
    uint64_t reciprocal = 0;
    bool by_reciprocal = false;

    // model_launch(speed, slope, norm): the divisions truncate toward zero.
    ModelState launch_of(int32_t speed) const {
        if (!by_reciprocal) return model_launch(speed, slope, norm);
        auto divide = [this](int32_t x) {
            const uint64_t a = static_cast<uint64_t>(x < 0 ? -int64_t{x} : int64_t{x});
            const int32_t q = static_cast<int32_t>((a * reciprocal) >> 32);
            return x < 0 ? -q : q;
        };
        return {0, 0, divide(speed * slope), divide(speed * 256)};
    }

    const uint32_t* crossings_of(int32_t vh) {
        uint32_t& slot = crossing_slot[static_cast<size_t>(vh - vh_low)];
        if (slot == NO_SLOT) {
            slot = static_cast<uint32_t>(crossings.size());
            uint32_t got = 0;
            uint32_t* words = crossing_words.take(MARKS, got);
            cross_marks(vh, words, across.view);
            crossings.push_back(words);
        }
        return crossings[slot];
    }

    // Where the heights of vz lie, flown to at least `length` points. A path
    // that has to grow moves to a block with room to spare (launches of
    // other speeds and slopes ask the same vz for a few more points); the
    // old block stays as it was until the next slope, so a launch that took
    // it keeps every point it asked for, and is taken again from then on.
    const int32_t* heights_of(int32_t vz, uint32_t length) {
        uint32_t& slot = heights_slot[static_cast<size_t>(vz - vz_low)];
        if (slot == NO_SLOT) {
            slot = static_cast<uint32_t>(heights.size());
            heights.push_back(Heights{vz, 0, nullptr, 0, 0});
        }
        Heights& p = heights[slot];
        if (p.length >= length) return p.at;
        if (length > p.capacity) {
            uint32_t capacity = 0;
            int32_t* at = pool.take(std::max(length + 64, uint32_t{p.capacity} * 3 / 2), capacity);
            std::copy_n(p.at, p.length, at);
            if (p.at) pool.give_back(p.at, p.capacity);
            p.at = at;
            p.capacity = static_cast<uint16_t>(capacity);
        }
        int32_t* h = p.at;
        int32_t vz_now = p.vz, h_now = p.h;
        uint32_t n = p.length;
        if (n == 0) h[n++] = 0;
        const auto up_steps = up.view;
        for (; n < length; ++n) {
            up_steps.step(vz_now, h_now);
            h[n] = h_now;
        }
        p.vz = vz_now;
        p.h = h_now;
        p.length = static_cast<uint16_t>(length);
        return p.at;
    }

    __attribute__((noinline)) void set_up(Launch& l, int32_t speed) {
        const ModelState s = launch_of(speed);
        l.generation = generation;
        l.crossing = nullptr;
        if (!model_advances(s)) return;
        l.crossing = crossings_of(s.vh);
        l.heights = heights_of(s.vz, crossing_point(l.crossing[MARKS - 1]) + 1);
    }
    const Launch& launch(int32_t speed) {
        Launch& l = launches[static_cast<size_t>(speed - LUT_LEAST_SPEED)];
        if (l.generation != generation) set_up(l, speed);
        return l;
    }

    // The model's interpolated height where the launch crosses mark m.
    int32_t height_at(const Launch& l, int m) const {
        const uint32_t word = l.crossing[m];
        const int32_t* h = l.heights + crossing_point(word);
        const int32_t f = static_cast<int32_t>(word >> 16) + 1;
        return h[-1] + ((f * (h[0] - h[-1])) >> 16);
    }
    // The model's end_height and mid_height for distance j.
    int32_t end_height(int32_t speed, int j) {
        const Launch& l = launch(speed);
        return l.crossing ? height_at(l, FIRST_END_MARK + j) : INT32_MIN;
    }
    int16_t mid_height(int32_t speed, int j) {
        const Launch& l = launch(speed);
        return l.crossing ? static_cast<int16_t>(height_at(l, j)) : int16_t{0};
    }
};

// Height indexes i whose target -2048 + 64 i lies at or above `height`, and
// above it, as the first such index. Heights beyond +-2^20 give the same
// indexes as the bound, so any int32 height may come in.
inline int32_t bounded(int32_t height) {
    constexpr int32_t BOUND = 1 << 20;
    return height < -BOUND ? -BOUND : height > BOUND ? BOUND : height;
}
inline int32_t first_target_at_or_above(int32_t height) {
    const int32_t i = -((lut_height(0) - height) >> 6);   // ceil((height - first) / 64)
    return i < 0 ? 0 : i > LUT_HEIGHTS ? LUT_HEIGHTS : i;
}
inline int32_t first_target_above(int32_t height) {
    const int32_t i = ((height - lut_height(0)) >> 6) + 1;   // floor(...) + 1
    return i < 0 ? 0 : i > LUT_HEIGHTS ? LUT_HEIGHTS : i;
}

// Where the entries of one slope k go: its slab of a buffer laid out slope
// by slope, [i][j], or straight into the records of the table's file image.
struct SlopeEntries {
    LutEntry* slab;               // null: the image
    uint8_t* first_record_entry;  // the image's entry k of record 0
    bool halves;                  // in_halves(image)
    void put(int32_t i, int j, LutEntry e) const {
        if (slab) {
            slab[i * LUT_DISTANCES + j] = e;
            return;
        }
        uint8_t* q = first_record_entry + (i * LUT_DISTANCES + j) * LUT_RECORD_BYTES;
        if (halves) {
            Body<true>::put32(q, e.speed);
            Body<true>::put16(q + 4, e.mid_height);
        } else {
            Body<false>::put32(q, e.speed);
            Body<false>::put16(q + 4, e.mid_height);
        }
    }
    // The entries of distance j outside [first, end), which no speed
    // reaches. In the image their mid_height is left to finish_image, which
    // gives every such entry the one it carries.
    void no_speed(int32_t first, int32_t end, int j) const {
        if (slab) {
            for (int32_t i = 0; i < LUT_HEIGHTS; ++i)
                if (i < first || i >= end) slab[i * LUT_DISTANCES + j] = {LUT_NO_SPEED, 0};
            return;
        }
        constexpr int STRIDE = LUT_DISTANCES * LUT_RECORD_BYTES;
        uint8_t* q = first_record_entry + j * LUT_RECORD_BYTES;
        for (int32_t i = 0; i < LUT_HEIGHTS; ++i, q += STRIDE) {
            if (i == first) {
                if (end >= LUT_HEIGHTS) return;
                i = end;
                q = first_record_entry + (end * LUT_DISTANCES + j) * LUT_RECORD_BYTES;
            }
            if (halves) Body<true>::put32(q, LUT_NO_SPEED);
            else Body<false>::put32(q, LUT_NO_SPEED);
        }
    }
};

// The joint search of the target heights i in [first, end) of one cell
// column (distance j, slope index k), all of which have come to the probe v
// with the same bounds lo and hi.
void search(Paths& paths, int j, const SlopeEntries& slope, int32_t lo, int32_t hi, int32_t v,
            int32_t first, int32_t end) {
    for (;;) {
        if (end - first == 1) {
            // One target left: its own search, without the bookkeeping of many.
            const int32_t target = lut_height(first);
            for (;;) {
                const int32_t e = paths.end_height(v, j);
                if (e > target + LUT_TOLERANCE) {
                    hi = v;
                    v = lo + ((v - lo) >> 1);
                } else if (e < target - LUT_TOLERANCE) {
                    lo = v;
                    v = v + ((hi - v) >> 1);
                } else {
                    slope.put(first, j, {v, paths.mid_height(v, j)});
                    return;
                }
            }
        }
        const int32_t e = bounded(paths.end_height(v, j));
        // Targets more than the tolerance below the arrival height go on with
        // slower speeds, those more than it above with faster ones. The
        // tolerance spans less than the 64 between two targets, so at most
        // one, the first at or above e - 7, is within it and has its speed.
        int32_t split = first_target_at_or_above(e - LUT_TOLERANCE);
        split = split < first ? first : split > end ? end : split;
        int32_t faster = split;
        if (split < end && lut_height(split) <= e + LUT_TOLERANCE) {
            slope.put(split, j, {v, paths.mid_height(v, j)});
            ++faster;
        }
        if (first < split) {
            if (faster < end)
                search(paths, j, slope, v, hi, v + ((hi - v) >> 1), faster, end);
            hi = v;
            v = lo + ((v - lo) >> 1);
            end = split;
        } else if (faster < end) {
            lo = v;
            v = v + ((hi - v) >> 1);
            first = faster;
        } else {
            return;
        }
    }
}

// The slopes k_begin to k_end - 1, each into its slab of by_slope (or, with
// none, into the image). A slope depends on nothing of another, and the
// flights noted in `paths` are the same whoever flies them, so slopes may be
// built apart and give the same bytes.
void build_slopes(const int32_t* norms, int k_begin, int k_end, LutEntry* by_slope, uint8_t* image) {
    constexpr size_t SLOPE_ENTRIES = size_t{LUT_HEIGHTS} * LUT_DISTANCES;
    Paths paths(norms);
    for (int k = k_begin; k < k_end; ++k) {
        paths.start_slope(k);
        const SlopeEntries slope{by_slope ? by_slope + k * SLOPE_ENTRIES : nullptr,
                                 image + LUT_PARAMS_BYTES + 2 + 6 * k, in_halves(image)};
        for (int j = 0; j < LUT_DISTANCES; ++j) {
            // A search runs where the slowest launch arrives below the target
            // and the fastest above it.
            const int32_t first = first_target_above(bounded(paths.end_height(LUT_LEAST_SPEED, j)));
            const int32_t end = first_target_at_or_above(bounded(paths.end_height(LUT_GREATEST_SPEED, j)));
            slope.no_speed(first, end, j);
            if (first < end)
                search(paths, j, slope, LUT_LEAST_SPEED, LUT_GREATEST_SPEED, LUT_FIRST_GUESS, first, end);
        }
    }
}

#if !TENNIS_ONE_THREAD
// The processors this program may run on, up to eight: a first start on a
// desktop builds the table on them side by side. A web page's build has no
// threads (nor has the console's, which does not come here).
int table_threads() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return 1;
#else
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::clamp(CPU_COUNT(&set), 1, 8);
#endif
}
#endif

// The table's file image, built: its parameter block, and every cell's
// record with the first slope index that has a speed.
template <bool Halves>
void finish_image(uint8_t* image) {
    using B = Body<Halves>;
    table_body::put_parameter_block(image);
    // Every search ends with a speed, so an entry without one carries the
    // mid_height of the usable entry before it in the order i, j, k: that was
    // the last run of the most recent search. Before the first search: 0.
    int16_t carried = 0;
    uint8_t* record = image + LUT_PARAMS_BYTES;
    for (int c = 0; c < LUT_HEIGHTS * LUT_DISTANCES; ++c, record += LUT_RECORD_BYTES) {
        int16_t first = -1;
        uint8_t* q = record + 2;
        for (int k = 0; k < LUT_SLOPES; ++k, q += 6) {
            if (B::get32(q) == LUT_NO_SPEED) {
                B::put16(q + 4, carried);
            } else {
                carried = B::get16(q + 4);
                if (first < 0) first = static_cast<int16_t>(k);
            }
        }
        // A cell with no usable entry starts at slope 0.
        B::put16(record, first < 0 ? 0 : first);
    }
}

}  // namespace

void build_ballistics_image(uint8_t* image, int threads) {
    int32_t norms[LUT_SLOPES];
    for (int k = 0; k < LUT_SLOPES; ++k) norms[k] = slope_norm(lut_slope(k));
#if TENNIS_ONE_THREAD
    (void)threads;
    const int parts = 1;
#else
    const int parts = threads > 0 ? std::min(threads, int{LUT_SLOPES}) : table_threads();
#endif
    if (parts == 1) {
        // One thread alone (the console's) writes the image itself.
        build_slopes(norms, 0, LUT_SLOPES, nullptr, image);
    } else {
#if !TENNIS_ONE_THREAD
        // Threads gather the entries slope by slope, [k][i][j], where a
        // slope's 2 048 take 16 kB (in the image they lie a record apart), and
        // they are put in place at the end. Neighbouring slopes fly mostly the
        // same speeds, so each thread takes a run of them; this thread takes
        // the last. A thread that cannot be started leaves its run to this one.
        constexpr size_t SLOPE_ENTRIES = size_t{LUT_HEIGHTS} * LUT_DISTANCES;
        std::vector<LutEntry> by_slope(LUT_SLOPES * SLOPE_ENTRIES);
        std::vector<std::thread> helpers;
        helpers.reserve(static_cast<size_t>(parts - 1));
        int k = 0, own_from = 0;
        for (int part = 0; part < parts; ++part) {
            const int k_end = LUT_SLOPES * (part + 1) / parts;
            if (part == parts - 1) break;
            try {
                helpers.emplace_back(build_slopes, norms, k, k_end, by_slope.data(), image);
                own_from = k_end;
            } catch (const std::system_error&) {
                break;
            }
            k = k_end;
        }
        build_slopes(norms, own_from, LUT_SLOPES, by_slope.data(), image);
        for (std::thread& t : helpers) t.join();
        const bool halves = in_halves(image);
        for (int slope = 0; slope < LUT_SLOPES; ++slope) {
            const SlopeEntries to{nullptr, image + LUT_PARAMS_BYTES + 2 + 6 * slope, halves};
            const LutEntry* from = by_slope.data() + slope * SLOPE_ENTRIES;
            for (int i = 0; i < LUT_HEIGHTS; ++i)
                for (int j = 0; j < LUT_DISTANCES; ++j) to.put(i, j, *from++);
        }
#endif
    }
    if (in_halves(image)) finish_image<true>(image);
    else finish_image<false>(image);
}

void build_ballistics_table(BallisticsTable& table, int threads) {
    std::vector<uint8_t> image(LUT_FILE_BYTES);
    build_ballistics_image(image.data(), threads);
    decode_ballistics_file(image.data(), table);
}
