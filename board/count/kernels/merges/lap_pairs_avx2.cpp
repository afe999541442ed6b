// The lap pairs by AVX2: a merge of xs by blocks of 8 with as by blocks of 16, each pair of
// blocks compared under every shift at once. Cost O(n + m) block steps of 16 compares of 8
// lanes, whatever the laps.
//
// A lane of xs meets a lane of as in one of 16 compares: the 16 as in two vectors of 8, each
// turned within its 128-bit halves by 0 to 3 lanes, against the xs and the xs with their
// halves swapped, as the AVX2 merge does (sorted_merge_avx2.cpp). A compare tells every shift
// at once: d = a - (x - 1), wrapped in 32 bits, lies in [1, 2 laps - 1] and is odd exactly
// where a - x is one of the shifts 0, 2, ..., 2 (laps - 1). min(d, 16) then picks a byte of a
// 16-byte table (vpshufb, which reads an index's low 4 bits): 1 at those odd d, 0 elsewhere
// (16 reads byte 0, as do a lane's three upper bytes, which are 0). The bytes are added into
// 32-bit lane counts, which a step raises by at most 16 (two lanes of xs, each with at most 8
// of the 16 as), drained into the sum every kDrainSteps steps of a run.
//
// The merge moves as the VP2INTERSECT copy's does (lap_pairs_vp2intersect.cpp): past the
// block of xs when its last value plus the widest shift is at most the last of the block of
// as, else past the block of as (both when equal), and a block of xs that arrives meets the
// block of as retired just before, if that reaches its first value. No earlier block of as
// can pair with it: a block of 16 distinct values spans more than the widest shift (14), the
// argument that needs the blocks of as to be 16 long, not the blocks of xs.
//
// Tested: tests/lap_pairs_test.cpp and fuzz/merge_fuzz.cpp against the pairs counted one by
// one, where the processor has AVX2.
#include "board/count/kernels/merges/lap_pairs.hpp"

#if FREECELLS_VECTOR_COPIES
#include <immintrin.h>

#include <algorithm>

#include "board/count/kernels/merges/merge_copies.hpp"

namespace freecells::lap_pairs {
namespace {

static_assert(2 * (kMostLapShifts - 1) < 16);

// What the lanes of a short block of xs hold past its end: no a lies 0..14 above it.
constexpr uint32_t kXPad = 0xC0000000;
// The block the merge starts with as "retired": all pad, so the first arrival's compare finds
// nothing.
alignas(32) constexpr uint32_t kNothingRetired[16] = {
    kLapPadValue, kLapPadValue, kLapPadValue, kLapPadValue, kLapPadValue, kLapPadValue,
    kLapPadValue, kLapPadValue, kLapPadValue, kLapPadValue, kLapPadValue, kLapPadValue,
    kLapPadValue, kLapPadValue, kLapPadValue, kLapPadValue};

[[gnu::target(FREECELLS_MERGE_AVX2), gnu::always_inline]] inline __m256i load(const uint32_t* x) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x));
}

// The steps between two drains of the lane counts: 3 runs of them raise a count by at most
// 3 * 16 * 2^20 < 2^32.
constexpr std::size_t kDrainSteps = std::size_t{1} << 20;

[[gnu::target(FREECELLS_MERGE_AVX2)]] int64_t sum_of_lanes(__m256i lanes) {
  alignas(32) uint32_t each[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(each), lanes);
  int64_t sum = 0;
  for (const uint32_t count : each) sum += count;
  return sum;
}

// What a pass shares: the table of shifts, the lane counts, and the pairs drained from them.
struct Counts {
  __m256i table;
  __m256i lanes;
  int64_t drained;

  [[gnu::target(FREECELLS_MERGE_AVX2)]] void drain() {
    drained += sum_of_lanes(lanes);
    lanes = _mm256_setzero_si256();
  }

  // The pairs of the xs (less 1) with 8 as, in the 8 compares of 4 turns by 2 halves.
  [[gnu::target(FREECELLS_MERGE_AVX2), gnu::always_inline]] inline void add(__m256i xs,
                                                                            __m256i swapped,
                                                                            __m256i as) {
    const __m256i sixteen = _mm256_set1_epi32(16);
    const __m256i turns[4] = {as, _mm256_shuffle_epi32(as, _MM_SHUFFLE(0, 3, 2, 1)),
                              _mm256_shuffle_epi32(as, _MM_SHUFFLE(1, 0, 3, 2)),
                              _mm256_shuffle_epi32(as, _MM_SHUFFLE(2, 1, 0, 3))};
    __m256i sum = _mm256_setzero_si256();
#pragma GCC unroll 4
    for (const __m256i turned : turns) {
      const __m256i d = _mm256_min_epu32(_mm256_sub_epi32(turned, xs), sixteen);
      const __m256i e = _mm256_min_epu32(_mm256_sub_epi32(turned, swapped), sixteen);
      sum = _mm256_add_epi32(
          sum, _mm256_add_epi32(_mm256_shuffle_epi8(table, d), _mm256_shuffle_epi8(table, e)));
    }
    lanes = _mm256_add_epi32(lanes, sum);
  }

  // The pairs of a block of xs (less 1) with the block of 16 as at `as`.
  [[gnu::target(FREECELLS_MERGE_AVX2), gnu::always_inline]] inline void block(__m256i xs,
                                                                              const uint32_t* as) {
    const __m256i swapped = _mm256_permute4x64_epi64(xs, _MM_SHUFFLE(1, 0, 3, 2));
    add(xs, swapped, load(as));
    add(xs, swapped, load(as + 8));
  }
};

struct Run {
  const uint32_t* x;
  const uint32_t* x_end;
  const uint32_t* a;
  const uint32_t* retired;  // the last block of as moved past
};

// The block of 8 xs at run.x less 1 (stored + delta - 1), the lanes past its n as kXPad - 1.
template <bool kWhole>
[[gnu::target(FREECELLS_MERGE_AVX2), gnu::always_inline]] inline __m256i x_block(
    const Run& run, std::size_t n, uint32_t delta_less_1) {
  const __m256i delta = _mm256_set1_epi32(static_cast<int>(delta_less_1));
  if (kWhole) return _mm256_add_epi32(load(run.x), delta);
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i in_block = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(n)), lane);
  const __m256i values =
      _mm256_add_epi32(_mm256_maskload_epi32(reinterpret_cast<const int*>(run.x), in_block), delta);
  return _mm256_blendv_epi8(_mm256_set1_epi32(static_cast<int>(kXPad - 1)), values, in_block);
}

// One block step; kWhole where run.x has a whole block of 8 left.
template <bool kWhole>
[[gnu::target(FREECELLS_MERGE_AVX2), gnu::always_inline]] inline void step(Run& run, Counts& counts,
                                                                           uint32_t delta,
                                                                           int64_t reach) {
  const std::size_t n =
      kWhole ? 8 : std::min<std::size_t>(8, static_cast<std::size_t>(run.x_end - run.x));
  counts.block(x_block<kWhole>(run, n, delta - 1), run.a);
  const int64_t last_x = static_cast<uint32_t>(run.x[n - 1] + delta);
  const int64_t ahead = last_x + reach - int64_t{run.a[15]};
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
    counts.block(
        left >= 8 ? x_block<true>(run, 8, delta - 1) : x_block<false>(run, left, delta - 1),
        run.retired);
  }
}

// The table of vpshufb: 1 at the odd d <= 2 laps - 1, in both 128-bit halves.
[[gnu::target(FREECELLS_MERGE_AVX2)]] __m256i shift_table(int laps) {
  alignas(32) uint8_t bytes[32] = {};
  for (int j = 0; j < laps; ++j) bytes[2 * j + 1] = bytes[16 + 2 * j + 1] = 1;
  return load(reinterpret_cast<const uint32_t*>(bytes));
}

}  // namespace

// Three runs over thirds of xs side by side, as the merges do (vector_merge.hpp): a lone run
// waits on each step's loads. Each run takes as from its first x on; the runs' ranges of as
// may overlap, as a pair belongs to the run of its x.
[[gnu::target(FREECELLS_MERGE_AVX2)]] int64_t lap_pairs_by_turned_compares(
    ShiftedList xs, std::span<const uint32_t> as, int laps) {
  constexpr std::size_t kRuns = 3;
  const uint32_t delta = xs.offset;
  const int64_t reach = 2 * (laps - 1);
  const std::size_t n = xs.size, parts = n < kRuns * 128 ? 1 : kRuns;
  Run runs[kRuns];
  const uint32_t* a_from = as.data();
  for (std::size_t s = 0; s < kRuns; ++s) {
    const std::size_t from = std::min(n, n * s / parts), to = std::min(n, n * (s + 1) / parts);
    if (from < to) {
      a_from = std::lower_bound(a_from, as.data() + as.size(), xs.stored[from] + delta);
    }
    runs[s] = {xs.stored + from, xs.stored + to, a_from, kNothingRetired};
  }
  Counts counts{shift_table(laps), _mm256_setzero_si256(), 0};
  // Rounds of whole steps while every run has a whole block of xs left: a step moves past at
  // most one.
  for (;;) {
    std::size_t steps = kDrainSteps;
    for (const Run& run : runs) {
      steps = std::min(steps, static_cast<std::size_t>(run.x_end - run.x) / 8);
    }
    if (steps == 0) break;
    for (std::size_t k = 0; k < steps; ++k) {
      step<true>(runs[0], counts, delta, reach);
      step<true>(runs[1], counts, delta, reach);
      step<true>(runs[2], counts, delta, reach);
    }
    counts.drain();
  }
  for (Run& run : runs) {
    for (std::size_t k = 1; run.x != run.x_end; ++k) {
      if (run.x_end - run.x >= 8) {
        step<true>(run, counts, delta, reach);
      } else {
        step<false>(run, counts, delta, reach);
      }
      if (k % kDrainSteps == 0) counts.drain();
    }
    counts.drain();
  }
  return counts.drained;
}

}  // namespace freecells::lap_pairs
#endif
