// The lap pairs by AVX2: a merge of xs by blocks of 8 with as by blocks of 16, each pair of
// blocks compared under every shift at once. Cost O(n + m) block steps of 16 compares of 8
// lanes, whatever the laps (its speed: freecells_micro's BM_LapPairs).
//
// A lane of xs meets a lane of as in one of 16 compares: each two of the 16 as broadcast
// from memory to every pair of lanes, against the xs and the xs with neighbours swapped, as
// the AVX2 merge does (sorted_merge_avx2.cpp). A compare tells every shift
// at once: d = a - (x - 1), wrapped in 32 bits, lies in [1, 2 laps - 1] and is odd exactly
// where a - x is one of the shifts 0, 2, ..., 2 (laps - 1). Four compares' d are packed to
// bytes with unsigned saturation (taken as signed, every d outside [0, 255] becomes 0 or 255)
// and min(byte, 16) picks a byte of a 16-byte table (vpshufb, which reads an index's low 4
// bits): 1 at those odd d, 0 at d = 0 and d = 16. The packs mix the lanes, which only the
// count needs undone: a step's bytes (up to 4 each) are summed into 64-bit lanes (vpsadbw).
// Of a step's vector instructions 17 are shuffles (the swap, the packs and vpshufb), beside
// 16 subtractions, 4 mins and 8 broadcasts from memory.
//
// The merge of the blocks is the one both vector copies share (lap_pairs_runs.hpp), with blocks
// of 8 xs.
//
// Tested: tests/lap_pairs_test.cpp and fuzz/merge_fuzz.cpp against the pairs counted one by
// one, where the processor has AVX2.
#include "board/count/kernels/merges/lap_pairs.hpp"

#if FREECELLS_VECTOR_COPIES
#include <immintrin.h>

#include "board/count/kernels/merges/merge_copies.hpp"

#define FREECELLS_COPY_TARGET FREECELLS_MERGE_AVX2
#include "board/count/kernels/merges/lap_pairs_runs.hpp"

namespace freecells::lap_pairs {
namespace {

[[gnu::target(FREECELLS_MERGE_AVX2), gnu::always_inline]] inline __m256i load(const uint32_t* x) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x));
}

// The block of 8 xs at x less 1 (stored + delta - 1), the lanes past its n as kXPad - 1.
template <bool kWhole>
[[gnu::target(FREECELLS_MERGE_AVX2), gnu::always_inline]] inline __m256i x_block(
    const uint32_t* x, std::size_t n, uint32_t delta_less_1) {
  const __m256i delta = _mm256_set1_epi32(static_cast<int>(delta_less_1));
  if (kWhole) return _mm256_add_epi32(load(x), delta);
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i in_block = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(n)), lane);
  const __m256i values =
      _mm256_add_epi32(_mm256_maskload_epi32(reinterpret_cast<const int*>(x), in_block), delta);
  return _mm256_blendv_epi8(_mm256_set1_epi32(static_cast<int>(kXPad - 1)), values, in_block);
}

// What a pass shares: the table of shifts, the pairs so far in 64-bit lanes, and xs' delta less
// 1.
struct Counts {
  __m256i table;
  __m256i lanes;
  uint32_t delta_less_1;
  // The merge's selects as masks (lap_pairs_runs.hpp): 10% faster in the board here.
  static constexpr bool kSelectsAsMasks = true;

  // The bytes of the table that 4 compares' d pick, 0 or 1 each: d packed to bytes with
  // saturation, so that every d below 1 reads byte 0 and every d above 15 reads byte 16 or more,
  // which min(d, 16) takes to byte 0 (vpshufb reads an index's low 4 bits).
  [[gnu::target(FREECELLS_MERGE_AVX2), gnu::always_inline]] inline __m256i picked(
      __m256i d0, __m256i d1, __m256i d2, __m256i d3) const {
    const __m256i bytes =
        _mm256_packus_epi16(_mm256_packus_epi32(d0, d1), _mm256_packus_epi32(d2, d3));
    return _mm256_shuffle_epi8(table, _mm256_min_epu8(bytes, _mm256_set1_epi8(16)));
  }

  // Two of as, at `at`, in every pair of lanes (a broadcast from memory).
  [[gnu::target(FREECELLS_MERGE_AVX2), gnu::always_inline]] static inline __m256i two(
      const uint32_t* at) {
    uint64_t both;
    __builtin_memcpy(&both, at, sizeof both);
    return _mm256_set1_epi64x(static_cast<long long>(both));
  }

  // The pairs of the xs (less 1) with 4 as, two by two against the xs and their neighbours: up
  // to 1 in a byte.
  [[gnu::target(FREECELLS_MERGE_AVX2), gnu::always_inline]] inline __m256i pairs(
      __m256i xs, __m256i neighbours, const uint32_t* as) const {
    const __m256i first = two(as), second = two(as + 2);
    return picked(_mm256_sub_epi32(first, xs), _mm256_sub_epi32(first, neighbours),
                  _mm256_sub_epi32(second, xs), _mm256_sub_epi32(second, neighbours));
  }

  // The pairs of a block of xs (less 1) with the block of 16 as at `as`, their bytes (up to 4
  // each) summed into the 64-bit lanes.
  [[gnu::target(FREECELLS_MERGE_AVX2), gnu::always_inline]] inline void block(__m256i xs,
                                                                              const uint32_t* as) {
    const __m256i neighbours = _mm256_shuffle_epi32(xs, _MM_SHUFFLE(2, 3, 0, 1));
    const __m256i bytes = _mm256_add_epi8(
        _mm256_add_epi8(pairs(xs, neighbours, as), pairs(xs, neighbours, as + 4)),
        _mm256_add_epi8(pairs(xs, neighbours, as + 8), pairs(xs, neighbours, as + 12)));
    lanes = _mm256_add_epi64(lanes, _mm256_sad_epu8(bytes, _mm256_setzero_si256()));
  }

  // The merge's compare (lap_pairs_runs.hpp): the n xs at x against the 16 as at as.
  template <bool kWhole>
  [[gnu::target(FREECELLS_MERGE_AVX2), gnu::always_inline]] inline void compare(
      const uint32_t* x, std::size_t n, const uint32_t* as) {
    block(x_block<kWhole>(x, n, delta_less_1), as);
  }
};

[[gnu::target(FREECELLS_MERGE_AVX2)]] int64_t sum_of_lanes(__m256i lanes) {
  const __m128i pairs =
      _mm_add_epi64(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
  return _mm_cvtsi128_si64(pairs) + _mm_extract_epi64(pairs, 1);
}

// The table of vpshufb: 1 at the odd d <= 2 laps - 1, in both 128-bit halves.
[[gnu::target(FREECELLS_MERGE_AVX2)]] __m256i shift_table(int laps) {
  alignas(32) uint8_t bytes[32] = {};
  for (int j = 0; j < laps; ++j) bytes[2 * j + 1] = bytes[16 + 2 * j + 1] = 1;
  return load(reinterpret_cast<const uint32_t*>(bytes));
}

}  // namespace

[[gnu::target(FREECELLS_MERGE_AVX2)]] int64_t lap_pairs_by_packed_compares(
    ShiftedList xs, std::span<const uint32_t> as, int laps) {
  Counts counts{shift_table(laps), _mm256_setzero_si256(), xs.offset - 1};
  merge_lap_runs<8>(xs, as, 2 * (laps - 1), counts);
  return sum_of_lanes(counts.lanes);
}

}  // namespace freecells::lap_pairs
#endif
