// The lap pairs by AVX-512 VP2INTERSECT: a merge of xs with as by blocks of 16, comparing each
// pair of blocks under every shift 2j at once. Cost O(n + m) block steps of `laps`
// intersections.
//
// The merge of the blocks is the one both vector copies share (lap_pairs_runs.hpp), with blocks
// of 16 xs.
//
// Tested: tests/lap_pairs_test.cpp and fuzz/merge_fuzz.cpp against the portable copy, where the
// processor has VP2INTERSECT.
#include "board/count/kernels/merges/lap_pairs.hpp"

#if FREECELLS_VECTOR_COPIES
#include <immintrin.h>

#include <bit>

#include "board/count/kernels/merges/merge_copies.hpp"

#define FREECELLS_COPY_TARGET FREECELLS_MERGE_VP2INTERSECT
#include "board/count/kernels/merges/lap_pairs_runs.hpp"
#include "board/count/kernels/merges/pair_intersection.hpp"

namespace freecells::lap_pairs {
namespace {

// The pairs between a block of xs and a block of as under the shifts 0, 2, ..., 2 (kLaps - 1).
template <int kLaps>
[[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline int64_t block_pairs(__m512i xs,
                                                                                      __m512i as) {
  int64_t pairs = 0;
#pragma GCC unroll 8
  for (int j = 0; j < kLaps; ++j) {
    pairs +=
        std::popcount(pair_intersection_lanes(_mm512_add_epi32(xs, _mm512_set1_epi32(2 * j)), as));
  }
  return pairs;
}

// The block of 16 xs at x, its values (stored + delta), the lanes past its n as kXPad.
template <bool kWhole>
[[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline __m512i x_block(const uint32_t* x,
                                                                                  std::size_t n,
                                                                                  uint32_t delta) {
  const __m512i stored = kWhole
                             ? _mm512_loadu_si512(x)
                             : _mm512_maskz_loadu_epi32(static_cast<__mmask16>((1u << n) - 1), x);
  const __m512i values = _mm512_add_epi32(stored, _mm512_set1_epi32(static_cast<int>(delta)));
  if (kWhole) return values;
  return _mm512_mask_blend_epi32(static_cast<__mmask16>((1u << n) - 1),
                                 _mm512_set1_epi32(static_cast<int>(kXPad)), values);
}

// The merge's compares (lap_pairs_runs.hpp) under kLaps shifts, and the pairs they found.
template <int kLaps>
struct Blocks {
  uint32_t delta;
  int64_t pairs;
  // The merge's selects as branches (lap_pairs_runs.hpp): as masks, no faster in the board and
  // slower in BM_LapPairs.
  static constexpr bool kSelectsAsMasks = false;

  template <bool kWhole>
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline void compare(
      const uint32_t* x, std::size_t n, const uint32_t* as) {
    pairs += block_pairs<kLaps>(x_block<kWhole>(x, n, delta), _mm512_loadu_si512(as));
  }
};

template <int kLaps>
[[gnu::target(FREECELLS_COPY_TARGET)]] int64_t shifted_intersections(ShiftedList xs,
                                                                     std::span<const uint32_t> as) {
  Blocks<kLaps> blocks{xs.offset, 0};
  merge_lap_runs<16>(xs, as, 2 * (kLaps - 1), blocks);
  return blocks.pairs;
}

}  // namespace

int64_t lap_pairs_by_shifted_intersections(ShiftedList xs, std::span<const uint32_t> as, int laps) {
  switch (laps) {
    case 1:
      return shifted_intersections<1>(xs, as);
    case 2:
      return shifted_intersections<2>(xs, as);
    case 3:
      return shifted_intersections<3>(xs, as);
    case 4:
      return shifted_intersections<4>(xs, as);
    case 5:
      return shifted_intersections<5>(xs, as);
    case 6:
      return shifted_intersections<6>(xs, as);
    case 7:
      return shifted_intersections<7>(xs, as);
    default:
      return shifted_intersections<8>(xs, as);
  }
}

}  // namespace freecells::lap_pairs
#endif
