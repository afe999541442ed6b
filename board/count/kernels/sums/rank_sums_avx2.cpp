// The sums of ranks and of window counts for AVX2: each member compared with a block of 16
// bounds at once, in two vectors of 8. Cost O(bounds + the members the blocks pass) (its
// speed: freecells_micro's BM_SumOfRanks and BM_SumOfWindowCounts).
//
// The passes are those of the AVX-512 copies (rank_sums_avx512.cpp), one body compiled for each
// (two_streams.hpp): the same two streams of blocks of 16 bounds, each block's members from the
// rank of its smallest bound until a chunk of 4 reaches its end. AVX2 compares only signed lanes,
// so bounds and members are compared with their sign bits flipped (x ^ 2^31 orders as signed what x
// orders as unsigned), and a compare's lanes (-1 where it holds) are subtracted from the counts.
// A block of windows whose members span less than 2^16 is counted in 16-bit lanes
// (narrow_windows.hpp, shared with the AVX-512 copies).
//
// Tested: tests/rank_sums_test.cpp against a count bound by bound, where the processor has
// AVX2; fuzz/board_fuzz.cpp through the column ways on processors that choose it.
#include "board/count/kernels/sums/rank_sums_copies.hpp"

#if FREECELLS_VECTOR_COPIES
#include <immintrin.h>

#include <algorithm>
#include <cassert>

#define FREECELLS_COPY_TARGET FREECELLS_RANKS_AVX2
#include "board/count/kernels/sums/narrow_windows.hpp"
#include "board/count/kernels/sums/two_streams.hpp"

namespace freecells::rank_sums {

namespace {

constexpr int kSign = INT32_MIN;

// A block's 16 lanes, low 8 and high 8.
struct Lanes {
  __m256i low, high;
};

// A lane counts a member: counts + 1 in the lanes whose bound lies above it (the bounds held
// with their sign bits flipped).
struct Below {
  Lanes flipped_bounds;
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline Lanes operator()(
      Lanes counts, uint32_t member) const {
    const __m256i m = _mm256_set1_epi32(static_cast<int>(member ^ 0x80000000u));
    return {_mm256_sub_epi32(counts.low, _mm256_cmpgt_epi32(flipped_bounds.low, m)),
            _mm256_sub_epi32(counts.high, _mm256_cmpgt_epi32(flipped_bounds.high, m))};
  }
};

// A lane counts a member: counts + 1 in the lanes whose window [bound, bound + width) holds
// it. member - bound, wrapped in 32 bits, lies below the width exactly then, as no window
// passes 2^32 (asserted at windows_avx2); with the bounds held as bound ^ 2^31 and the widths
// as width ^ 2^31, member - (bound ^ 2^31) is that offset with its sign bit flipped.
struct InWindow {
  Lanes flipped_bounds, flipped_widths;
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline Lanes operator()(
      Lanes counts, uint32_t member) const {
    const __m256i m = _mm256_set1_epi32(static_cast<int>(member));
    const __m256i low = _mm256_sub_epi32(m, flipped_bounds.low);
    const __m256i high = _mm256_sub_epi32(m, flipped_bounds.high);
    return {_mm256_sub_epi32(counts.low, _mm256_cmpgt_epi32(flipped_widths.low, low)),
            _mm256_sub_epi32(counts.high, _mm256_cmpgt_epi32(flipped_widths.high, high))};
  }
};

// Lane counts summed in 64-bit lanes (16 counts of up to 2^31 each), across the blocks.
[[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline __m256i add_counts(__m256i totals,
                                                                                     Lanes counts) {
  const __m256i low_halves = _mm256_set1_epi64x(0xffffffff);
  const __m256i sum = _mm256_add_epi64(
      _mm256_add_epi64(_mm256_and_si256(counts.low, low_halves), _mm256_srli_epi64(counts.low, 32)),
      _mm256_add_epi64(_mm256_and_si256(counts.high, low_halves),
                       _mm256_srli_epi64(counts.high, 32)));
  return _mm256_add_epi64(totals, sum);
}

// The next block of up to 16 of a stream's h, and the lanes that hold one (-1) or none (0).
struct Block {
  unsigned n;
  Lanes h, in_block;
};

[[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline Block next_block(Stream& s) {
  const auto n = static_cast<unsigned>(std::min<std::ptrdiff_t>(16, s.h - s.first));
  s.h -= n;
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i low = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(n)), lane);
  const __m256i high = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(n) - 8), lane);
  const auto* at = reinterpret_cast<const int*>(s.h);
  return {n, {_mm256_maskload_epi32(at, low), _mm256_maskload_epi32(at + 8, high)}, {low, high}};
}

// The lanes of 8 members at `at` that lie below the bound held, sign bit flipped, in every
// lane of `flipped_bound`.
[[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline unsigned below_it(
    __m256i flipped_bound, const uint32_t* at) {
  const __m256i m = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)),
                                     _mm256_set1_epi32(kSign));
  return static_cast<unsigned>(
      _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(flipped_bound, m))));
}

// The lanes of the 32 members at `at` that lie below the bound held, sign bit flipped, in every
// lane of `flipped_bound`: four compares of 8.
struct BelowIn32 {
  __m256i flipped_bound;
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline unsigned operator()(
      const uint32_t* at) const {
    return below_it(flipped_bound, at) | below_it(flipped_bound, at + 8) << 8 |
           below_it(flipped_bound, at + 16) << 16 | below_it(flipped_bound, at + 24) << 24;
  }
};

// The members, and the sums so far: totals per lane in 64 bits, and sum for the `below` parts.
struct Pass {
  const uint32_t* members;
  std::size_t size;
  uint32_t top;
  __m256i totals;
  int64_t sum;

  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline void block(Stream& s) {
    const Block b = next_block(s);
    // Lanes past the block's n bounds hold bound 0 (flipped: INT32_MIN), which no member is
    // below.
    const __m256i tops = _mm256_set1_epi32(static_cast<int>(top));
    const __m256i sign = _mm256_set1_epi32(kSign);
    const Lanes bounds{
        _mm256_xor_si256(_mm256_and_si256(_mm256_sub_epi32(tops, b.h.low), b.in_block.low), sign),
        _mm256_xor_si256(_mm256_and_si256(_mm256_sub_epi32(tops, b.h.high), b.in_block.high),
                         sign)};
    const uint32_t largest = top - s.h[0];
    const Lanes counts = block_counts<4, Lanes>(members, size, s.below, largest, Below{bounds});
    totals = add_counts(totals, counts);
    sum += int64_t{b.n} * static_cast<int64_t>(s.below);
    s.below += static_cast<uint32_t>(_mm256_cvtsi256_si32(counts.low));  // lane 0: the largest
  }
};

// One block of up to 16 bounds of a stream for the window counts, then `below` moved on to
// the rank of the next block's smallest bound.
struct WindowPass {
  const uint32_t* members;
  std::size_t size;
  uint32_t top, width;
  __m256i totals;

  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline void block(Stream& s) {
    const Block b = next_block(s);
    const __m256i tops = _mm256_set1_epi32(static_cast<int>(top));
    const __m256i sign = _mm256_set1_epi32(kSign);
    // Past every window of the block; exact in 64 bits.
    const uint64_t end = uint64_t{top - s.h[0]} + width;
    const uint32_t smallest = top - s.h[b.n - 1];
    if (is_narrow(end, smallest, width)) {
      // The bounds' low halves, in the lanes' order of packing (the sum needs no order).
      const __m256i low_halves = _mm256_set1_epi32(0xffff);
      const __m256i bounds =
          _mm256_packus_epi32(_mm256_and_si256(_mm256_sub_epi32(tops, b.h.low), low_halves),
                              _mm256_and_si256(_mm256_sub_epi32(tops, b.h.high), low_halves));
      // Lanes past the block's n bounds have windows of width 0, as below.
      const __m256i in_block = _mm256_packs_epi32(b.in_block.low, b.in_block.high);
      const InNarrowWindow in_window = narrow_windows(
          bounds, _mm256_and_si256(_mm256_set1_epi16(static_cast<short>(width)), in_block));
      totals = add_narrow_counts(
          totals, narrow_block_counts<4>(members, size, s.below, end, smallest, in_window));
    } else {
      const Lanes bounds{_mm256_xor_si256(_mm256_sub_epi32(tops, b.h.low), sign),
                         _mm256_xor_si256(_mm256_sub_epi32(tops, b.h.high), sign)};
      // Lanes past the block's n bounds have windows of width 0 (flipped: INT32_MIN), which
      // hold no member.
      const __m256i widths = _mm256_set1_epi32(static_cast<int>(width));
      const Lanes flipped_widths{_mm256_xor_si256(_mm256_and_si256(widths, b.in_block.low), sign),
                                 _mm256_xor_si256(_mm256_and_si256(widths, b.in_block.high), sign)};
      const Lanes counts =
          block_counts<4, Lanes>(members, size, s.below, end, InWindow{bounds, flipped_widths});
      totals = add_counts(totals, counts);
    }
    if (s.done()) return;
    const uint32_t next_smallest = top - s.h[-1];
    move_to_rank(s, members, size, next_smallest,
                 BelowIn32{_mm256_set1_epi32(static_cast<int>(next_smallest ^ 0x80000000u))});
  }
};

}  // namespace

[[gnu::target(FREECELLS_COPY_TARGET)]] int64_t sum_avx2(std::span<const uint32_t> sorted,
                                                        Start start, const uint32_t* first,
                                                        const uint32_t* last, uint32_t top) {
  Pass pass{sorted.data(), sorted.size(), top, _mm256_setzero_si256(), 0};
  in_two_streams(pass, start, first, last);
  return pass.sum + sum_of_lanes(pass.totals);
}

[[gnu::target(FREECELLS_COPY_TARGET)]] int64_t windows_avx2(std::span<const uint32_t> sorted,
                                                            Start start, const uint32_t* first,
                                                            const uint32_t* last, uint32_t top,
                                                            uint32_t width) {
  // The wrapped compare of InWindow and each block's end need every window to end by 2^32.
  assert(first == last || uint64_t{static_cast<uint32_t>(top - *first)} + width <= uint64_t{1}
                                                                                       << 32);
  WindowPass pass{sorted.data(), sorted.size(), top, width, _mm256_setzero_si256()};
  in_two_streams(pass, start, first, last);
  return sum_of_lanes(pass.totals);
}

}  // namespace freecells::rank_sums
#endif
