// The sums of ranks and of window counts for AVX2: each member compared with a block of 16
// bounds at once, in two vectors of 8. Cost O(bounds + the members the blocks pass) (its
// speed: freecells_micro's BM_SumOfRanks and BM_SumOfWindowCounts).
//
// The passes are those of the AVX-512 copies (rank_sums_avx512.cpp), one body compiled for each
// (two_streams.hpp): the same two streams of blocks of 16 bounds, each block's members from the
// rank of its smallest bound until a chunk of 4 reaches its end. AVX2 compares only signed lanes,
// so bounds and members are compared with their sign bits flipped (x ^ 2^31 orders as signed what x
// orders as unsigned), and a compare's lanes (-1 where it holds) are subtracted from the counts.
//
// Tested: tests/rank_sums_test.cpp against a count bound by bound, where the processor has
// AVX2; fuzz/board_fuzz.cpp through the column ways on processors that choose it.
#include "board/count/kernels/sums/rank_sums_copies.hpp"

#if FREECELLS_VECTOR_COPIES
#include <immintrin.h>

#include <algorithm>
#include <cassert>
#include <cstring>

#define FREECELLS_COPY_TARGET FREECELLS_RANKS_AVX2
#include "board/count/kernels/sums/two_streams.hpp"

namespace freecells::rank_sums {

namespace {

constexpr int kSign = INT32_MIN;

// Where bounds and members are about as dense, as a column's walks and A's keys are, a block's
// members number about 16 and vary from block to block, so a loop that tests for the block's end
// every few members leaves it mispredicted once a block. The narrow blocks (below) take their
// first kFirst members with no test between them instead (one test after): most blocks end
// there. 24 measured fastest of 16 to 32 on the column count through windows. (The 32-bit
// blocks, twice the operations a member, gained nothing by it.)
constexpr std::size_t kFirst = 24;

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

[[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline int64_t sum_of_lanes(__m256i x) {
  const __m128i pairs = _mm_add_epi64(_mm256_castsi256_si128(x), _mm256_extracti128_si256(x, 1));
  return _mm_cvtsi128_si64(pairs) + _mm_extract_epi64(pairs, 1);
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

// A block's windows in 16-bit lanes, where the block's members to compare, [smallest bound,
// end), span less than 2^16 and the width is below 2^15: every offset member - bound then lies
// in (-(2^16 - width), 2^16), and its low 16 bits lie below the width exactly where the member
// lies in the window, so they are all a lane needs. The 16 windows fit one vector and a member
// is one broadcast of its low half, so a member costs three operations on 16 lanes where the
// 32-bit lanes take six. A lane counts at most width members, below 2^15, exact in 16 bits and
// summed as signed pairs.
constexpr uint64_t kNarrowSpan = uint64_t{1} << 16;
constexpr uint32_t kNarrowWidth = uint32_t{1} << 15;

// A member's low 16 bits in every lane (one broadcast from memory, little-endian).
[[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline __m256i low_half(
    const uint32_t* member) {
  uint16_t low;
  std::memcpy(&low, member, sizeof low);
  return _mm256_set1_epi16(static_cast<short>(low));
}

// A lane counts a member (its low 16 bits in every lane of `m`): counts + 1 in the lanes whose
// window holds it. As for InWindow, the bounds and widths are held with their sign bits (bit 15)
// flipped, so that m - flipped bound is the member's offset, flipped.
struct InNarrowWindow {
  __m256i flipped_bounds, flipped_widths;
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline __m256i operator()(
      __m256i counts, __m256i m) const {
    return _mm256_sub_epi16(
        counts, _mm256_cmpgt_epi16(flipped_widths, _mm256_sub_epi16(m, flipped_bounds)));
  }
};

// The block's members from `next` (the rank of `smallest`, its smallest bound), before `end`.
// First kFirst members at once, where the last of them lies below smallest + 2^16: those past
// `end` then have offsets from width up to below 2^16 from every bound, in no window, even in
// 16 bits. Then kChunk a step while a step's last member lies before `end`, and the few left
// before it, each past `end` counted as `end` itself (whose offset, width or more and below
// 2^16, lies in no window).
template <std::size_t kChunk>
[[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline __m256i narrow_block_counts(
    const uint32_t* members, std::size_t size, std::size_t next, uint64_t end, uint32_t smallest,
    const InNarrowWindow& in_window) {
  __m256i counts = _mm256_setzero_si256();
  if (next + kFirst <= size && members[next + kFirst - 1] - smallest < uint32_t{1} << 16) {
#pragma GCC unroll 32
    for (std::size_t i = 0; i < kFirst; ++i)
      counts = in_window(counts, low_half(members + next + i));
    if (members[next + kFirst - 1] >= end) return counts;
    next += kFirst;
  }
  for (; next + kChunk <= size && members[next + kChunk - 1] < end; next += kChunk) {
#pragma GCC unroll 16
    for (std::size_t i = 0; i < kChunk; ++i)
      counts = in_window(counts, low_half(members + next + i));
  }
  const auto end_low = static_cast<short>(static_cast<uint16_t>(end));
  for (std::size_t i = 0; i < kChunk && next + i < size; ++i) {
    const uint32_t member = members[next + i];
    counts =
        in_window(counts, _mm256_set1_epi16(member < end ? static_cast<short>(member) : end_low));
  }
  return counts;
}

// The 16-bit counts of 16 lanes summed in 64-bit lanes, across the blocks.
[[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline __m256i add_narrow_counts(
    __m256i totals, __m256i counts) {
  const __m256i pairs = _mm256_madd_epi16(counts, _mm256_set1_epi16(1));  // 8 sums, each < 2^16
  return _mm256_add_epi64(totals,
                          _mm256_add_epi64(_mm256_and_si256(pairs, _mm256_set1_epi64x(0xffffffff)),
                                           _mm256_srli_epi64(pairs, 32)));
}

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
    if (end - smallest < kNarrowSpan && width < kNarrowWidth) {
      // The bounds' low halves, in the lanes' order of packing (the sum needs no order).
      const __m256i low_halves = _mm256_set1_epi32(0xffff);
      const __m256i bounds =
          _mm256_packus_epi32(_mm256_and_si256(_mm256_sub_epi32(tops, b.h.low), low_halves),
                              _mm256_and_si256(_mm256_sub_epi32(tops, b.h.high), low_halves));
      const __m256i sign16 = _mm256_set1_epi16(INT16_MIN);
      // Lanes past the block's n bounds have windows of width 0, as below.
      const __m256i in_block = _mm256_packs_epi32(b.in_block.low, b.in_block.high);
      const InNarrowWindow in_window{
          _mm256_xor_si256(bounds, sign16),
          _mm256_xor_si256(_mm256_and_si256(_mm256_set1_epi16(static_cast<short>(width)), in_block),
                           sign16)};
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
