// Drawing into the 150 x 120 back buffer: sprites, mask stamps, lines and
// quadrilaterals through one table of per-row spans, and the shadow darkening.
// Every pixel is clipped on its own, column and row separately; nothing is
// written outside the buffer and nothing wraps into the next row.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include "render/render.hpp"

SpanTable span_table;

namespace {

// Clip test on the value taken as unsigned, so negatives fall out as well.
inline bool column_inside(int64_t c) { return static_cast<uint64_t>(c) < static_cast<uint64_t>(BACK_W); }
inline bool row_inside(int64_t r) { return static_cast<uint64_t>(r) < static_cast<uint64_t>(BACK_H); }

// Range of i in 0..count-1 for which origin + i lies in 0..limit-1; empty when lo >= hi.
inline void clip_run(int64_t origin, int64_t count, int64_t limit, int64_t& lo, int64_t& hi) {
    lo = std::max<int64_t>(0, -origin);
    hi = std::min<int64_t>(count, limit - origin);
}

inline uint16_t blend_field(uint32_t d, uint32_t s, uint32_t a, uint32_t mask) {
    // The weights sum to 255 but the shift is 9: partly transparent pixels come
    // out at about half brightness, which is how the ball's rim is meant to look.
    const uint32_t t = (((d & mask) * (255 - a)) >> 9) + (((s & mask) * a) >> 9);
    return static_cast<uint16_t>(t & mask);
}

// A sloped line, the third case of draw_line. Its n steps move the major
// coordinate by one every time; the minor one moves when its accumulator,
// started at n >> 1 and advanced by the minor distance each step, reaches n.
// So after k steps the minor coordinate has moved floor(((n >> 1) + k * minor) / n).
// Distances are 64-bit: end points anywhere in the 32-bit range give up to
// 2^32 - 1 steps, and k * minor stays below 2^64.
struct SlopedLine {
    int64_t x0, y0;
    int64_t sx, sy;
    uint64_t dx, dy, n;
    bool y_major;   // dy > dx; ties step along x
};

inline SlopedLine sloped_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    SlopedLine l{};
    const int64_t ddx = int64_t{x1} - x0, ddy = int64_t{y1} - y0;
    l.x0 = x0;
    l.y0 = y0;
    l.sx = ddx < 0 ? -1 : 1;
    l.sy = ddy < 0 ? -1 : 1;
    l.dx = static_cast<uint64_t>(ddx < 0 ? -ddx : ddx);
    l.dy = static_cast<uint64_t>(ddy < 0 ? -ddy : ddy);
    l.y_major = l.dy > l.dx;
    l.n = l.y_major ? l.dy : l.dx;
    return l;
}

// The steps k in 0..n at which a coordinate that starts at a0 and moves by s
// each step lies within lo..hi. False when there are none.
inline bool steps_within(int64_t a0, int64_t s, uint64_t n, int64_t lo, int64_t hi,
                         uint64_t& k_lo, uint64_t& k_hi) {
    int64_t from = s > 0 ? lo - a0 : a0 - hi;
    int64_t to = s > 0 ? hi - a0 : a0 - lo;
    from = std::max<int64_t>(from, 0);
    to = std::min<int64_t>(to, static_cast<int64_t>(n));
    if (from > to) return false;
    k_lo = static_cast<uint64_t>(from);
    k_hi = static_cast<uint64_t>(to);
    return true;
}

// A walk along the steps of a sloped line whose major coordinate lies within
// a window (columns for an x-major line, rows for a y-major one), in drawing
// order. The minor coordinate is left unclipped.
struct LineCursor {
    int64_t major, minor;
    int64_t s_major, s_minor;
    uint64_t steps_left;      // steps still to take inside the window
    uint64_t rest, d_minor, n;
    bool y_major;
};

inline bool start_in_window(const SlopedLine& l, int64_t lo, int64_t hi, LineCursor& p) {
    const int64_t major0 = l.y_major ? l.y0 : l.x0;
    p.s_major = l.y_major ? l.sy : l.sx;
    p.s_minor = l.y_major ? l.sx : l.sy;
    p.d_minor = l.y_major ? l.dx : l.dy;
    p.n = l.n;
    p.y_major = l.y_major;
    uint64_t k_lo, k_hi;
    if (!steps_within(major0, p.s_major, l.n, lo, hi, k_lo, k_hi)) return false;
    const uint64_t acc = (l.n >> 1) + k_lo * p.d_minor;
    p.major = major0 + p.s_major * static_cast<int64_t>(k_lo);
    p.minor = (l.y_major ? l.x0 : l.y0) + p.s_minor * static_cast<int64_t>(acc / l.n);
    p.rest = acc % l.n;
    p.steps_left = k_hi - k_lo;
    return true;
}

inline void take_step(LineCursor& p) {
    p.major += p.s_major;
    p.rest += p.d_minor;
    if (p.rest >= p.n) { p.minor += p.s_minor; p.rest -= p.n; }
    --p.steps_left;
}

inline int64_t cursor_x(const LineCursor& p) { return p.y_major ? p.minor : p.major; }
inline int64_t cursor_y(const LineCursor& p) { return p.y_major ? p.major : p.minor; }

inline void plot(uint16_t* screen16, int64_t x, int64_t y, uint16_t colour) {
    if (column_inside(x) && row_inside(y)) screen16[y * BACK_W + x] = colour;
}

inline void record(int64_t x, int64_t y) {
    if (!row_inside(y)) return;
    const int32_t c = static_cast<int32_t>(x);   // a point of the edge, so within 32 bits
    if (c > span_table.span_right[y]) span_table.span_right[y] = c;
    if (c < span_table.span_left[y]) span_table.span_left[y] = c;
}

// The same for a row already known to lie in 0..119.
inline void record_in_row(int32_t x, int32_t y) {
    if (x > span_table.span_right[y]) span_table.span_right[y] = x;
    if (x < span_table.span_left[y]) span_table.span_left[y] = x;
}

// What a whole walk does with each point of a sloped line: record it in the
// span table (testing its row, or not where every row is known to be inside),
// or plot it where the whole line is known to be inside the buffer.
enum class Visit { record, record_in_row, plot };

// A sloped line walked from its first point to its last with nothing to skip:
// the steps of a cursor started at step 0, without the search for the first
// step inside a window. The ends are within 32 bits and so is every point
// between them. Callers keep n small (at most 1024), so the accumulator,
// which stays below 2n, is far inside 32 bits.
template <bool YMajor, Visit V>
void walk_whole(uint16_t* screen16, int32_t x0, int32_t y0, int32_t sx, int32_t sy,
                uint32_t d_minor, uint32_t n, uint16_t colour) {
    int32_t major = YMajor ? y0 : x0, minor = YMajor ? x0 : y0;
    const int32_t s_major = YMajor ? sy : sx, s_minor = YMajor ? sx : sy;
    uint32_t rest = n >> 1;
    for (uint32_t k = 0;; ++k) {
        const int32_t x = YMajor ? minor : major, y = YMajor ? major : minor;
        if constexpr (V == Visit::record) record(x, y);
        if constexpr (V == Visit::record_in_row) record_in_row(x, y);
        if constexpr (V == Visit::plot) screen16[y * BACK_W + x] = colour;
        if (k == n) break;
        major += s_major;
        rest += d_minor;
        if (rest >= n) {
            minor += s_minor;
            rest -= n;
        }
    }
}

// The distances and directions of a sloped line, for the whole walks. Two
// 32-bit ends are at most 2^32 - 1 apart, so the distances fit unsigned 32 bits.
struct Slope {
    uint32_t dx, dy;
    int32_t sx, sy;
};

inline Slope slope_of(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int64_t ddx = int64_t{x1} - x0, ddy = int64_t{y1} - y0;
    const uint64_t dx = static_cast<uint64_t>(ddx < 0 ? -ddx : ddx);
    const uint64_t dy = static_cast<uint64_t>(ddy < 0 ? -ddy : ddy);
    return Slope{static_cast<uint32_t>(dx), static_cast<uint32_t>(dy), ddx < 0 ? -1 : 1,
                 ddy < 0 ? -1 : 1};
}

// Rows first..last of the back buffer that lie in 0..119.
inline bool rows_inside(int64_t first, int64_t last, int64_t& lo, int64_t& hi) {
    lo = std::max<int64_t>(first, 0);
    hi = std::min<int64_t>(last, BACK_H - 1);
    return lo <= hi;
}

// The steps shared by fill_quad and shade_quad: reset the rows of this
// quadrilateral and record its four edges. Gives the rows to paint.
bool outline_quad(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                  int32_t x4, int32_t y4, int32_t& row_lo, int32_t& row_hi) {
    const int32_t top = std::min(std::min(y1, y2), std::min(y3, y4));
    const int64_t bottom = std::max(std::max(y1, y2), std::max(y3, y4));
    span_table.first_row = top;
    span_table.end_row = static_cast<int32_t>(std::min<int64_t>(bottom + 1, BACK_H));
    int64_t lo, hi;
    // Edges lie within the corner rows, so with none of them on the buffer
    // there is nothing to reset, record or paint.
    if (!rows_inside(top, int64_t{span_table.end_row} - 1, lo, hi)) return false;
    for (int64_t r = lo; r <= hi; ++r) {
        span_table.span_left[r] = BACK_W;
        span_table.span_right[r] = -1;
    }
    // The edge directions are fixed: a line is not always its own mirror image.
    walk_edge(x1, y1, x2, y2);
    walk_edge(x3, y3, x2, y2);
    walk_edge(x3, y3, x4, y4);
    walk_edge(x1, y1, x4, y4);
    row_lo = static_cast<int32_t>(lo);
    row_hi = static_cast<int32_t>(hi);
    return true;
}

// An opaque run of a LOAD_RGB565 picture: each pixel's colour is the upper
// half of its word. Two neighbouring pixels are put together as one 32-bit
// pair, so the compiler builds four pairs from two vector loads with a few
// whole-word shuffles and masks instead of picking 16-bit lanes one by one.
// The pair is laid out in the machine's byte order, so the two pixels land
// where two 16-bit stores would have put them.
inline uint32_t colour_pair(const uint32_t* src) {
    const uint32_t first = src[0] >> 16, second = src[1] >> 16;
    return std::endian::native == std::endian::little ? first | second << 16 : first << 16 | second;
}

// Runs go in blocks of 64 pixels gathered in a local array: its pairs are all
// formed before the block is stored, so the loop needs no check that the two
// pictures overlap and keeps one counter per 64 pixels.
void copy_colours(uint16_t* dst, const uint32_t* src, size_t count) {
    constexpr size_t BLOCK = 64;
    for (; count >= BLOCK; count -= BLOCK, src += BLOCK, dst += BLOCK) {
        uint32_t pairs[BLOCK / 2];
        for (size_t k = 0; k < BLOCK / 2; ++k) pairs[k] = colour_pair(src + 2 * k);
        std::memcpy(dst, pairs, sizeof pairs);
    }
    for (; count >= 2; count -= 2, src += 2, dst += 2) {
        const uint32_t pair = colour_pair(src);
        std::memcpy(dst, &pair, sizeof pair);
    }
    if (count != 0) *dst = static_cast<uint16_t>(*src >> 16);
}

// A run of n pixels of one colour. Filling is idempotent, so a span of 4 or
// more is covered by fixed blocks of 8 or 4 (each a single vector store) with
// the last block ending at the span's end, overlapping the one before; only
// spans under 4 pixels go pixel by pixel.
template <int N>
inline void fill_block(uint16_t* p, uint16_t colour) {
    for (int i = 0; i < N; ++i) p[i] = colour;
}

inline void fill_span(uint16_t* p, int32_t n, uint16_t colour) {
    if (n >= 8) {
        for (int32_t k = 0; k + 8 < n; k += 8) fill_block<8>(p + k, colour);
        fill_block<8>(p + n - 8, colour);
    } else if (n >= 4) {
        fill_block<4>(p, colour);
        fill_block<4>(p + n - 4, colour);
    } else {
        for (int32_t k = 0; k < n; ++k) p[k] = colour;
    }
}

// Columns of a recorded row that lie in 0..149.
inline bool span_columns(int32_t r, int32_t& c_lo, int32_t& c_hi) {
    const int32_t left = span_table.span_left[r], right = span_table.span_right[r];
    if (left > right) return false;
    c_lo = std::max(left, int32_t{0});
    c_hi = std::min(right, int32_t{BACK_W - 1});
    return c_lo <= c_hi;
}

}  // namespace

void blit_sprite(uint16_t* screen16, const uint32_t* sprite, uint16_t w, uint16_t h,
                 int16_t cx, int16_t cy, uint8_t mode) {
    if (sprite == nullptr || (mode != BLIT_OPAQUE && mode != BLIT_ALPHA)) return;
    // The corner is a 16-bit value like the centre; far-off centres wrap with it.
    const int32_t left = static_cast<int16_t>(cx - (w >> 1));
    const int32_t top = static_cast<int16_t>(cy - (h >> 1));
    int64_t i_lo, i_hi, j_lo, j_hi;
    clip_run(left, w, BACK_W, i_lo, i_hi);
    clip_run(top, h, BACK_H, j_lo, j_hi);
    if (j_lo >= j_hi || i_lo >= i_hi) return;
    if (mode == BLIT_OPAQUE) {
        // A picture as wide as the buffer and placed at its left edge (the
        // court) is one contiguous run on both sides: one copy for all rows.
        const size_t run = static_cast<size_t>(i_hi - i_lo);
        if (w == BACK_W && left == 0) {
            copy_colours(screen16 + (top + j_lo) * BACK_W, sprite + static_cast<size_t>(j_lo) * w,
                         static_cast<size_t>(j_hi - j_lo) * BACK_W);
            return;
        }
        for (int64_t j = j_lo; j < j_hi; ++j)
            copy_colours(screen16 + (top + j) * BACK_W + left + i_lo,
                         sprite + static_cast<size_t>(j) * w + i_lo, run);
        return;
    }
    for (int64_t j = j_lo; j < j_hi; ++j) {
        const uint32_t* src = sprite + static_cast<size_t>(j) * w;
        uint16_t* dst = screen16 + (top + j) * BACK_W;
        for (int64_t i = i_lo; i < i_hi; ++i) {
            const uint32_t word = src[i];
            const uint32_t a = (word >> 8) & 0xFF;
            if (a == 0) continue;
            const uint32_t s = word >> 16;
            if (a == 255) { dst[left + i] = static_cast<uint16_t>(s); continue; }
            const uint32_t d = dst[left + i];
            dst[left + i] = static_cast<uint16_t>(blend_field(d, s, a, 0xF800) | blend_field(d, s, a, 0x07E0) |
                                           blend_field(d, s, a, 0x001F));
        }
    }
}

void merge_alpha(uint32_t* sprite, const uint8_t* mask, uint16_t w, uint16_t h) {
    if (sprite == nullptr || mask == nullptr) return;
    const size_t count = static_cast<size_t>(w) * h;
    for (size_t k = 0; k < count; ++k) sprite[k] |= static_cast<uint32_t>(mask[k]) << 8;
}

void draw_mask(uint16_t* screen16, const uint8_t* mask, uint16_t w, uint16_t h,
               int32_t left, int32_t top) {
    if (mask == nullptr) return;
    int64_t c_lo, c_hi, r_lo, r_hi;
    clip_run(left, w, BACK_W, c_lo, c_hi);
    clip_run(top, h, BACK_H, r_lo, r_hi);
    for (int64_t r = r_lo; r < r_hi; ++r) {
        const uint8_t* src = mask + static_cast<size_t>(r) * w;
        uint16_t* dst = screen16 + (top + r) * BACK_W;
        for (int64_t c = c_lo; c < c_hi; ++c)
            if (src[c] != 0) dst[left + c] = 0xFFFF;
    }
}

void draw_line(uint16_t* screen16, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
               uint16_t colour) {
    if (x0 == x1) {
        int64_t lo, hi;
        if (!column_inside(x0) || !rows_inside(std::min(y0, y1), std::max(y0, y1), lo, hi)) return;
        for (int64_t y = lo; y <= hi; ++y) screen16[y * BACK_W + x0] = colour;
        return;
    }
    if (y0 == y1) {
        if (!row_inside(y0)) return;
        const int64_t lo = std::max<int64_t>(std::min(x0, x1), 0);
        const int64_t hi = std::min<int64_t>(std::max(x0, x1), BACK_W - 1);
        for (int64_t x = lo; x <= hi; ++x) screen16[int64_t{y0} * BACK_W + x] = colour;
        return;
    }
    // With both ends on the buffer every point is, and all are plotted as
    // they come (the lines of the boxes in play).
    if (column_inside(x0) && column_inside(x1) && row_inside(y0) && row_inside(y1)) {
        const Slope d = slope_of(x0, y0, x1, y1);
        if (d.dy > d.dx) walk_whole<true, Visit::plot>(screen16, x0, y0, d.sx, d.sy, d.dx, d.dy, colour);
        else walk_whole<false, Visit::plot>(screen16, x0, y0, d.sx, d.sy, d.dy, d.dx, colour);
        return;
    }
    // Points whose major coordinate is off the buffer cannot be plotted, so
    // only the steps over the visible stretch are walked. The end point comes
    // out of the last step; plotting it twice would change nothing.
    const SlopedLine l = sloped_line(x0, y0, x1, y1);
    LineCursor p;
    if (!start_in_window(l, 0, l.y_major ? BACK_H - 1 : BACK_W - 1, p)) return;
    for (;;) {
        plot(screen16, cursor_x(p), cursor_y(p), colour);
        if (p.steps_left == 0) break;
        take_step(p);
    }
}

void walk_edge(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (x0 == x1) {
        int64_t lo, hi;
        if (!rows_inside(std::min(y0, y1), std::max(y0, y1), lo, hi)) return;
        for (int64_t y = lo; y <= hi; ++y) record_in_row(x0, static_cast<int32_t>(y));
        return;
    }
    if (y0 == y1) {
        // Every column between the ends lands in the same row; the ends bound them.
        record(x0, y0);
        record(x1, y1);
        return;
    }
    // Along y only the steps over rows 0..119 matter. Edges of boxes in play
    // are short and are simply walked whole.
    constexpr uint64_t SHORT_EDGE = 1024;
    // The edges of the boxes and shadows: short, and along y within the
    // buffer's rows whenever y is the major axis, so every step is walked.
    const Slope d = slope_of(x0, y0, x1, y1);
    const bool rows_in = row_inside(y0) && row_inside(y1);
    if (d.dy > d.dx) {
        if (rows_in) {
            walk_whole<true, Visit::record_in_row>(nullptr, x0, y0, d.sx, d.sy, d.dx, d.dy, 0);
            return;
        }
    } else if (d.dx <= SHORT_EDGE) {
        if (rows_in)
            walk_whole<false, Visit::record_in_row>(nullptr, x0, y0, d.sx, d.sy, d.dy, d.dx, 0);
        else
            walk_whole<false, Visit::record>(nullptr, x0, y0, d.sx, d.sy, d.dy, d.dx, 0);
        return;
    }
    const SlopedLine l = sloped_line(x0, y0, x1, y1);
    if (l.y_major || l.n <= SHORT_EDGE) {
        LineCursor p;
        const bool started = l.y_major ? start_in_window(l, 0, BACK_H - 1, p)
                                       : start_in_window(l, std::min(x0, x1), std::max(x0, x1), p);
        if (!started) return;
        for (;;) {
            record(cursor_x(p), cursor_y(p));
            if (p.steps_left == 0) break;
            take_step(p);
        }
        return;
    }
    // A long edge along x can take up to 2^32 steps inside the 120 rows. The
    // steps of one row form one run and x moves steadily along it, so the two
    // ends of each run are all the table needs: row m (counted from y0) holds
    // the steps k with m * n <= (n >> 1) + k * dy < (m + 1) * n.
    int64_t m_lo_s, m_hi_s;
    if (l.sy > 0) { m_lo_s = -l.y0; m_hi_s = BACK_H - 1 - l.y0; }
    else { m_lo_s = l.y0 - (BACK_H - 1); m_hi_s = l.y0; }
    m_lo_s = std::max<int64_t>(m_lo_s, 0);
    m_hi_s = std::min<int64_t>(m_hi_s, static_cast<int64_t>(l.dy));
    const uint64_t init = l.n >> 1;
    for (int64_t ms = m_lo_s; ms <= m_hi_s; ++ms) {
        const uint64_t m = static_cast<uint64_t>(ms);
        const uint64_t start = m * l.n;                // below 2^64: m <= dy <= n < 2^32
        const uint64_t k_first = start <= init ? 0 : (start - init + l.dy - 1) / l.dy;
        const uint64_t k_last = std::min(((m + 1) * l.n - init - 1) / l.dy, l.n);
        const int64_t y = l.y0 + l.sy * ms;
        record(l.x0 + l.sx * static_cast<int64_t>(k_first), y);
        record(l.x0 + l.sx * static_cast<int64_t>(k_last), y);
    }
}

void fill_quad(uint16_t* screen16, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
               int32_t x3, int32_t y3, int32_t x4, int32_t y4, uint16_t colour) {
    int32_t r_lo, r_hi;
    if (!outline_quad(x1, y1, x2, y2, x3, y3, x4, y4, r_lo, r_hi)) return;
    for (int32_t r = r_lo; r <= r_hi; ++r) {
        int32_t c_lo, c_hi;
        if (!span_columns(r, c_lo, c_hi)) continue;
        fill_span(screen16 + r * BACK_W + c_lo, c_hi - c_lo + 1, colour);
    }
}

void shade_quad(uint16_t* screen16, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                int32_t x3, int32_t y3, int32_t x4, int32_t y4) {
    int32_t r_lo, r_hi;
    if (!outline_quad(x1, y1, x2, y2, x3, y3, x4, y4, r_lo, r_hi)) return;
    for (int32_t r = r_lo; r <= r_hi; ++r) {
        int32_t c_lo, c_hi;
        if (!span_columns(r, c_lo, c_hi)) continue;
        uint16_t* row = screen16 + r * BACK_W;
        for (int32_t c = c_lo; c <= c_hi; ++c) row[c] = darken(row[c]);
    }
}

// Each channel times 170/256, rounded down, in its own field.
uint16_t darken(uint16_t colour) {
    const uint32_t c = colour;
    const uint32_t red = (((c & 0xF800) >> 8) * 170) & 0xF800;
    const uint32_t green = ((((c & 0x07E0) >> 3) * 85) >> 4) & 0x07E0;
    const uint32_t blue = ((c & 0x001F) * 680) >> 10;
    return static_cast<uint16_t>(red | green | blue);
}
