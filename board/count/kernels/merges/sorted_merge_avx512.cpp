// The merge copy for AVX-512F without VP2INTERSECT: blocks of 16 values against 16, by
// compares of turned copies. Cost O(n + m) block steps of 16 values; its speed against the
// AVX2 copy is in sorted_merge.cpp's table, which orders the two by it.
//
// Tested: tests/sorted_merge_test.cpp and fuzz/merge_fuzz.cpp against the portable merge,
// where the processor has AVX-512F (no emulator here has it).
#include "board/count/kernels/merges/merge_copies.hpp"

#if FREECELLS_VECTOR_COPIES
// GCC 12's own _mm512_shuffle_epi32 passes an undefined vector as the masked-off source,
// which -Wmaybe-uninitialized takes for a read.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

#define FREECELLS_COPY_TARGET FREECELLS_MERGE_AVX512
#include "board/count/kernels/merges/vector_merge.hpp"
#include "board/count/kernels/merges/zmm_blocks.hpp"

namespace freecells::sorted_merge {
namespace {

// Blocks of 16 against 16 in 16 compares: b turned within its four 128-bit quarters by 0 to
// 3 lanes meets a with its quarters turned by 0 to 3 quarters. Lane i of a turned by p
// quarters is a's lane i + 4p (mod 16), so that compare's mask goes back turned by 4p bits.
struct TurnedQuarters : ZmmBlocks {
  // The lanes of a that meet b turned by 0 to 3 lanes within each quarter.
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] static unsigned any_turn(
      Vector a, Vector b, Vector b1, Vector b2, Vector b3) {
    return static_cast<unsigned>(_mm512_cmpeq_epi32_mask(a, b) | _mm512_cmpeq_epi32_mask(a, b1) |
                                 _mm512_cmpeq_epi32_mask(a, b2) | _mm512_cmpeq_epi32_mask(a, b3));
  }
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] static unsigned lanes(Vector a,
                                                                                   Vector b) {
    const Vector b1 = _mm512_shuffle_epi32(b, _MM_PERM_ADCB);
    const Vector b2 = _mm512_shuffle_epi32(b, _MM_PERM_BADC);
    const Vector b3 = _mm512_shuffle_epi32(b, _MM_PERM_CBAD);
    const unsigned m0 = any_turn(a, b, b1, b2, b3);
    const unsigned m1 =
        any_turn(_mm512_shuffle_i32x4(a, a, _MM_SHUFFLE(0, 3, 2, 1)), b, b1, b2, b3);
    const unsigned m2 =
        any_turn(_mm512_shuffle_i32x4(a, a, _MM_SHUFFLE(1, 0, 3, 2)), b, b1, b2, b3);
    const unsigned m3 =
        any_turn(_mm512_shuffle_i32x4(a, a, _MM_SHUFFLE(2, 1, 0, 3)), b, b1, b2, b3);
    // Turned by p quarters, lane i holds a's lane i + 4p: its bit goes 4p up, mod 16.
    const unsigned back = m0 | m1 << 4 | m1 >> 12 | m2 << 8 | m2 >> 8 | m3 << 12 | m3 >> 4;
    return back & 0xffffu;
  }
};

}  // namespace

void merge_by_turned_quarters(const Merge& merge, Sink& sink) {
  vector_merge<TurnedQuarters>(merge, sink);
}
void merge_by_turned_quarters(const Merge& merge, KeepingSink& sink) {
  vector_merge<TurnedQuarters>(merge, sink);
}

}  // namespace freecells::sorted_merge
#endif
