// Read before every C++ file of an emscripten build: what that toolchain's
// C++ library (emscripten 3.1.6, Debian's) still lacks of C++20.
#pragma once
#include <cstddef>
#include <memory>
#include <type_traits>

#if !defined(__cpp_lib_assume_aligned)
namespace std {
template <size_t N, class T>
[[nodiscard]] constexpr T* assume_aligned(T* p) {
    if (is_constant_evaluated()) return p;
    return static_cast<T*>(__builtin_assume_aligned(p, N));
}
}  // namespace std
#endif
