// memcpy, memmove and memset for the ARM920T. picolibc's move a word at a
// time at best; these move four with one load-multiple and one
// store-multiple, and copy between differently aligned buffers by shifting
// whole words together rather than byte by byte. The pictures' decoding,
// the cache's reading and every zeroed allocation go through them.
#include <cstddef>
#include <cstdint>

namespace {

using Word = uint32_t __attribute__((may_alias));
constexpr size_t BLOCK = 32;

// Whole blocks of 32 bytes between word-aligned buffers, two load-multiples
// and two store-multiples a block (the compiler would store word by word).
inline void copy_blocks(uint8_t*& d, const uint8_t*& s, size_t blocks) {
    asm volatile(
        "1:\n"
        "ldmia %[s]!, {r3, r4, r5, r6}\n"
        "stmia %[d]!, {r3, r4, r5, r6}\n"
        "ldmia %[s]!, {r3, r4, r5, r6}\n"
        "stmia %[d]!, {r3, r4, r5, r6}\n"
        "subs %[n], %[n], #1\n"
        "bne 1b\n"
        : [d] "+r"(d), [s] "+r"(s), [n] "+r"(blocks)
        :
        : "r3", "r4", "r5", "r6", "memory", "cc");
}

inline void fill_blocks(uint8_t*& d, uint32_t w, size_t blocks) {
    asm volatile(
        "mov r3, %[w]\n"
        "mov r4, %[w]\n"
        "mov r5, %[w]\n"
        "mov r6, %[w]\n"
        "1:\n"
        "stmia %[d]!, {r3, r4, r5, r6}\n"
        "stmia %[d]!, {r3, r4, r5, r6}\n"
        "subs %[n], %[n], #1\n"
        "bne 1b\n"
        : [d] "+r"(d), [n] "+r"(blocks)
        : [w] "r"(w)
        : "r3", "r4", "r5", "r6", "memory", "cc");
}

inline bool aligned(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 3) == 0; }

// Forward, for d at most s or buffers apart; d is word-aligned from here on
// when s shares its alignment, or shifted words are merged when not.
__attribute__((optimize("no-tree-loop-distribute-patterns"))) void copy_forward(uint8_t* d, const uint8_t* s,
                                                                              size_t n) {
    while (n && !aligned(d)) {
        *d++ = *s++;
        --n;
    }
    if (aligned(s)) {
        if (n >= BLOCK) {
            copy_blocks(d, s, n / BLOCK);
            n %= BLOCK;
        }
        for (; n >= 4; n -= 4, d += 4, s += 4) *reinterpret_cast<Word*>(d) = *reinterpret_cast<const Word*>(s);
    } else if (n >= 8) {
        // Little-endian: each output word is the top of one source word and
        // the bottom of the next. The aligned loads never leave the words
        // that hold the source's bytes.
        const unsigned shift = 8 * (reinterpret_cast<uintptr_t>(s) & 3);
        const Word* w = reinterpret_cast<const Word*>(s - (reinterpret_cast<uintptr_t>(s) & 3));
        uint32_t low = *w++;
        for (; n >= 8; n -= 4, d += 4, s += 4) {
            const uint32_t high = *w++;
            *reinterpret_cast<Word*>(d) = (low >> shift) | (high << (32 - shift));
            low = high;
        }
    }
    while (n--) *d++ = *s++;
}

__attribute__((optimize("no-tree-loop-distribute-patterns"))) void copy_backward(uint8_t* d, const uint8_t* s,
                                                                               size_t n) {
    d += n;
    s += n;
    if (((reinterpret_cast<uintptr_t>(d) ^ reinterpret_cast<uintptr_t>(s)) & 3) == 0) {
        while (n && !aligned(d)) {
            *--d = *--s;
            --n;
        }
        for (; n >= 4; n -= 4) {
            d -= 4;
            s -= 4;
            *reinterpret_cast<Word*>(d) = *reinterpret_cast<const Word*>(s);
        }
    }
    while (n--) *--d = *--s;
}

}  // namespace

extern "C" {

void* memcpy(void* dst, const void* src, size_t n) {
    copy_forward(static_cast<uint8_t*>(dst), static_cast<const uint8_t*>(src), n);
    return dst;
}

void* memmove(void* dst, const void* src, size_t n) {
    uint8_t* d = static_cast<uint8_t*>(dst);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    if (d <= s || d >= s + n) copy_forward(d, s, n);
    else copy_backward(d, s, n);
    return dst;
}

__attribute__((optimize("no-tree-loop-distribute-patterns"))) void* memset(void* dst, int c, size_t n) {
    uint8_t* d = static_cast<uint8_t*>(dst);
    const uint8_t byte = static_cast<uint8_t>(c);
    while (n && !aligned(d)) {
        *d++ = byte;
        --n;
    }
    const uint32_t w = byte * 0x01010101u;
    if (n >= BLOCK) {
        fill_blocks(d, w, n / BLOCK);
        n %= BLOCK;
    }
    for (; n >= 4; n -= 4, d += 4) *reinterpret_cast<Word*>(d) = w;
    while (n--) *d++ = byte;
    return dst;
}

// The ARM run-time ABI's names for the same, which the compiler may call.
void __aeabi_memcpy(void* d, const void* s, size_t n) { memcpy(d, s, n); }
void __aeabi_memcpy4(void* d, const void* s, size_t n) { memcpy(d, s, n); }
void __aeabi_memcpy8(void* d, const void* s, size_t n) { memcpy(d, s, n); }
void __aeabi_memmove(void* d, const void* s, size_t n) { memmove(d, s, n); }
void __aeabi_memmove4(void* d, const void* s, size_t n) { memmove(d, s, n); }
void __aeabi_memmove8(void* d, const void* s, size_t n) { memmove(d, s, n); }

}  // extern "C"
