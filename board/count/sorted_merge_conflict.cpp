// The merge copy for AVX-512 CD: blocks of 8 values against 8.
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

#include "board/cpu_features.hpp"
#define FREECELLS_COPY_TARGET FREECELLS_MERGE_CONFLICT
#include "board/count/vector_merge.hpp"

namespace freecells::sorted_merge {
namespace {

// Blocks of 8 against 8, by VPCONFLICTD over b's block then a's: a lane of a finds an equal
// value only in b's block, as each list's values differ.
// (GCC 12 warns that the intrinsic inserting a half may read an uninitialised value: its
// own placeholder for the half it replaces. A permute in its place is 1.4x slower.)
#pragma GCC diagnostic push
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
struct ConflictDetection {
  static constexpr std::size_t kBlock = 8;
  using Vector = __m256i;
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] static Vector load(const uint32_t* x) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x));
  }
  // n values, 1 <= n <= 8, the lanes past them holding the last value.
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] static Vector load(const uint32_t* x,
                                                                                std::size_t n) {
    return _mm256_mask_loadu_epi32(_mm256_set1_epi32(static_cast<int>(x[n - 1])),
                                   static_cast<__mmask8>((1u << n) - 1), x);
  }
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] static Vector add(Vector x,
                                                                               uint32_t delta) {
    return _mm256_add_epi32(x, _mm256_set1_epi32(static_cast<int>(delta)));
  }
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] static unsigned lanes(Vector a,
                                                                                   Vector b) {
    const __m512i both = _mm512_inserti64x4(_mm512_castsi256_si512(b), a, 1);
    const __m512i equal_before = _mm512_conflict_epi32(both);
    return static_cast<unsigned>(_mm512_test_epi32_mask(equal_before, equal_before)) >> 8;
  }
};
#pragma GCC diagnostic pop

}  // namespace

void merge_by_conflict_detection(const Merge& merge, Sink& sink) {
  vector_merge<ConflictDetection>(merge, sink);
}
void merge_by_conflict_detection(const Merge& merge, KeepingSink& sink) {
  vector_merge<ConflictDetection>(merge, sink);
}

}  // namespace freecells::sorted_merge
#endif
