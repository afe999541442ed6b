// The merge copy for AVX2: blocks of 8 values against 8, by compares alone. Cost O(n + m)
// block steps of 8 values (its speed: freecells_micro's BM_SortedMerge, bench/results.md).
//
// Tested: tests/sorted_merge_test.cpp and fuzz/merge_fuzz.cpp against the portable merge,
// where the processor has AVX2; tests/emulated_cpus.sh runs the program as a Haswell.
#include "board/count/kernels/merges/merge_copies.hpp"

#if FREECELLS_VECTOR_COPIES
#include <immintrin.h>

#define FREECELLS_COPY_TARGET FREECELLS_MERGE_AVX2
#include "board/count/kernels/merges/vector_merge.hpp"

namespace freecells::sorted_merge {
namespace {

// Blocks of 8 against 8: each lane of a meets each lane of b in one of 8 compares. b turned
// within its 128-bit halves by 0 to 3 lanes meets a, and a with its halves swapped; a lane
// of the swapped a is a's lane 4 away, so its bits go back by turning the 8-bit mask by 4.
// (Four shuffles and eight compares, which spread over three ports.)
struct RotatedCompares {
  static constexpr std::size_t kBlock = 8;
  using Vector = __m256i;
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] static Vector load(const uint32_t* x) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x));
  }
  // n values, 1 <= n <= 8, the lanes past them holding the last value.
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] static Vector load(const uint32_t* x,
                                                                                std::size_t n) {
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i in_list = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(n)), lane);
    return _mm256_blendv_epi8(_mm256_set1_epi32(static_cast<int>(x[n - 1])),
                              _mm256_maskload_epi32(reinterpret_cast<const int*>(x), in_list),
                              in_list);
  }
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] static Vector add(Vector x,
                                                                               uint32_t delta) {
    return _mm256_add_epi32(x, _mm256_set1_epi32(static_cast<int>(delta)));
  }
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] static unsigned lanes(Vector a,
                                                                                   Vector b) {
    const __m256i b1 = _mm256_shuffle_epi32(b, _MM_SHUFFLE(0, 3, 2, 1));
    const __m256i b2 = _mm256_shuffle_epi32(b, _MM_SHUFFLE(1, 0, 3, 2));
    const __m256i b3 = _mm256_shuffle_epi32(b, _MM_SHUFFLE(2, 1, 0, 3));
    const __m256i swapped = _mm256_permute4x64_epi64(a, _MM_SHUFFLE(1, 0, 3, 2));
    const __m256i same_half =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi32(a, b), _mm256_cmpeq_epi32(a, b1)),
                        _mm256_or_si256(_mm256_cmpeq_epi32(a, b2), _mm256_cmpeq_epi32(a, b3)));
    const __m256i other_half = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi32(swapped, b), _mm256_cmpeq_epi32(swapped, b1)),
        _mm256_or_si256(_mm256_cmpeq_epi32(swapped, b2), _mm256_cmpeq_epi32(swapped, b3)));
    const auto other = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(other_half)));
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(same_half))) |
           ((other >> 4 | other << 4) & 0xffu);
  }
};

}  // namespace

void merge_by_rotated_compares(const Merge& merge, Sink& sink) {
  vector_merge<RotatedCompares>(merge, sink);
}
void merge_by_rotated_compares(const Merge& merge, KeepingSink& sink) {
  vector_merge<RotatedCompares>(merge, sink);
}

}  // namespace freecells::sorted_merge
#endif
