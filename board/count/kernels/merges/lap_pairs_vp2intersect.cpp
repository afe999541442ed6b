// The lap pairs by AVX-512 VP2INTERSECT: a merge of xs with as by blocks of 16, comparing each
// pair of blocks under every shift 2j at once. Cost O(n + m) block steps of `laps`
// intersections.
//
// The merge moves past a block of xs when its last value plus the widest shift is at most the
// last of the block of as, else past the block of as (both when equal), so every pair of
// blocks that could hold a pair meets, but one: a block of xs and the block of as retired just
// before it became the current one (an a just above the last x of the block before, which the
// widest shift reached). That block is compared when a block of xs arrives, if its last value
// reaches the block's first. No earlier block can: the last retired block's 16 distinct values
// end within the widest shift of the previous xs block's last, so its first lies below the new
// block's first while the shift is under 16 (kMostLapShifts = 8: 14).
//
// Tested: tests/lap_pairs_test.cpp and fuzz/merge_fuzz.cpp against the portable copy, where the
// processor has VP2INTERSECT.
#include "board/count/kernels/merges/lap_pairs.hpp"

#if FREECELLS_VECTOR_COPIES
#include <immintrin.h>

#include <algorithm>
#include <bit>

#include "board/count/kernels/merges/merge_copies.hpp"

#define FREECELLS_COPY_TARGET FREECELLS_MERGE_VP2INTERSECT
#include "board/count/kernels/merges/pair_intersection.hpp"

namespace freecells::lap_pairs {
namespace {

static_assert(2 * (kMostLapShifts - 1) < 16);

// What the lanes of a short block of xs hold past its end: no a lies 0..14 above it.
constexpr uint32_t kXPad = 0xC0000000;
// The block the merge starts with as "retired": all pad, so the first arrival's compare finds
// nothing.
alignas(64) constexpr uint32_t kNothingRetired[16] = {
    kLapPadValue, kLapPadValue, kLapPadValue, kLapPadValue, kLapPadValue, kLapPadValue,
    kLapPadValue, kLapPadValue, kLapPadValue, kLapPadValue, kLapPadValue, kLapPadValue,
    kLapPadValue, kLapPadValue, kLapPadValue, kLapPadValue};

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

struct Run {
  const uint32_t* x;
  const uint32_t* x_end;
  const uint32_t* a;
  const uint32_t* retired;  // the last block of as moved past
};

// The block of xs at run.x, its values (stored + delta), the lanes past its end as kXPad.
template <bool kWhole>
[[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline __m512i x_block(const Run& run,
                                                                                  std::size_t n,
                                                                                  uint32_t delta) {
  const __m512i stored =
      kWhole ? _mm512_loadu_si512(run.x)
             : _mm512_maskz_loadu_epi32(static_cast<__mmask16>((1u << n) - 1), run.x);
  const __m512i values = _mm512_add_epi32(stored, _mm512_set1_epi32(static_cast<int>(delta)));
  if (kWhole) return values;
  return _mm512_mask_blend_epi32(static_cast<__mmask16>((1u << n) - 1),
                                 _mm512_set1_epi32(static_cast<int>(kXPad)), values);
}

// One block step; kWhole where run.x has a whole block left.
template <int kLaps, bool kWhole>
[[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline int64_t step(Run& run,
                                                                               uint32_t delta) {
  constexpr int64_t kReach = 2 * (kLaps - 1);
  const std::size_t n =
      kWhole ? 16 : std::min<std::size_t>(16, static_cast<std::size_t>(run.x_end - run.x));
  int64_t pairs = block_pairs<kLaps>(x_block<kWhole>(run, n, delta), _mm512_loadu_si512(run.a));
  const int64_t last_x = static_cast<uint32_t>(run.x[n - 1] + delta);
  const int64_t ahead = last_x + kReach - int64_t{run.a[15]};
  // Moves written as sign masks: the values' random order would mispredict branches.
  const std::size_t x_moves = static_cast<std::size_t>(((ahead - 1) >> 63) & int64_t(n));
  const std::size_t a_moves = static_cast<std::size_t>(((-ahead - 1) >> 63) & 16);
  run.retired = a_moves != 0 ? run.a : run.retired;
  run.x += x_moves;
  run.a += a_moves;
  // A block of xs arrived: the retired block may reach its first value.
  if (x_moves != 0 && run.x != run.x_end &&
      run.retired[15] >= static_cast<uint32_t>(run.x[0] + delta)) {
    const std::size_t left = static_cast<std::size_t>(run.x_end - run.x);
    const __m512i xs =
        left >= 16 ? x_block<true>(run, 16, delta) : x_block<false>(run, left, delta);
    pairs += block_pairs<kLaps>(xs, _mm512_loadu_si512(run.retired));
  }
  return pairs;
}

// Three runs over thirds of xs side by side, as the merges do (vector_merge.hpp): a lone run
// waits on each step's loads. Each run takes as from its first x on; the runs' ranges of as
// may overlap, as a pair belongs to the run of its x.
template <int kLaps>
[[gnu::target(FREECELLS_COPY_TARGET)]] int64_t shifted_intersections(ShiftedList xs,
                                                                     std::span<const uint32_t> as) {
  constexpr std::size_t kRuns = 3;
  const uint32_t delta = xs.offset;
  const std::size_t n = xs.size, parts = n < kRuns * 256 ? 1 : kRuns;
  Run runs[kRuns];
  const uint32_t* a_from = as.data();
  for (std::size_t s = 0; s < kRuns; ++s) {
    const std::size_t from = std::min(n, n * s / parts), to = std::min(n, n * (s + 1) / parts);
    if (from < to) {
      a_from = std::lower_bound(a_from, as.data() + as.size(), xs.stored[from] + delta);
    }
    runs[s] = {xs.stored + from, xs.stored + to, a_from, kNothingRetired};
  }
  int64_t pairs = 0;
  // Rounds of whole steps while every run has a whole block of xs left: a step moves past at
  // most one.
  for (;;) {
    std::size_t steps = SIZE_MAX;
    for (const Run& run : runs) {
      steps = std::min(steps, static_cast<std::size_t>(run.x_end - run.x) / 16);
    }
    if (steps == 0) break;
    for (std::size_t k = 0; k < steps; ++k) {
      pairs += step<kLaps, true>(runs[0], delta);
      pairs += step<kLaps, true>(runs[1], delta);
      pairs += step<kLaps, true>(runs[2], delta);
    }
  }
  for (Run& run : runs) {
    while (static_cast<std::size_t>(run.x_end - run.x) >= 16)
      pairs += step<kLaps, true>(run, delta);
    while (run.x != run.x_end) pairs += step<kLaps, false>(run, delta);
  }
  return pairs;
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
