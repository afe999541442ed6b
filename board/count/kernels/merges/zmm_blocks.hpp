// Blocks of 16 values in one AVX-512 register, for the merge copies that compare 16 with 16
// (sorted_merge_vp2intersect.cpp, sorted_merge_avx512.cpp). The including file defines
// FREECELLS_COPY_TARGET first and includes vector_merge.hpp; these are compiled for its
// instruction sets, in its anonymous namespace.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace freecells::sorted_merge {
namespace {

struct ZmmBlocks {
  static constexpr std::size_t kBlock = 16;
  using Vector = __m512i;
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] static Vector load(const uint32_t* x) {
    return _mm512_loadu_si512(x);
  }
  // n values, 1 <= n <= 16, the lanes past them holding the last value.
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] static Vector load(const uint32_t* x,
                                                                                std::size_t n) {
    return _mm512_mask_loadu_epi32(_mm512_set1_epi32(static_cast<int>(x[n - 1])),
                                   static_cast<__mmask16>((1u << n) - 1), x);
  }
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] static Vector add(Vector x,
                                                                               uint32_t delta) {
    return _mm512_add_epi32(x, _mm512_set1_epi32(static_cast<int>(delta)));
  }
};

}  // namespace
}  // namespace freecells::sorted_merge
