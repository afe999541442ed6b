// The sums of ranks and of window counts for AVX-512: each member compared with a block of
// 16 bounds at once. Cost O(bounds + the members the blocks pass) (its speed: freecells_micro's
// BM_SumOfRanks and BM_SumOfWindowCounts).
//
// The blocks, their two streams and the chunks between two tests of a block's end are
// two_streams.hpp's, compiled here for AVX-512; a member against a block is one broadcast,
// compare and masked add. A block of windows whose members span less than 2^16 is counted in
// 16-bit lanes of one 256-bit vector, its first 24 members with no test between them
// (narrow_windows.hpp, the AVX2 copy's body): on the column count through windows the test of a
// block's end, every 4 or 8 members, missed its prediction about once a block.
//
// Tested: tests/rank_sums_test.cpp against a count bound by bound, where the processor has
// AVX-512; fuzz/board_fuzz.cpp through the column ways.
#include "board/count/kernels/sums/rank_sums_copies.hpp"

#if FREECELLS_VECTOR_COPIES
#include <immintrin.h>

#include <algorithm>
#include <cassert>

#define FREECELLS_COPY_TARGET FREECELLS_RANKS_AVX512
#include "board/count/kernels/sums/narrow_windows.hpp"
#include "board/count/kernels/sums/two_streams.hpp"

namespace freecells::rank_sums {

// (GCC 12 warns that its intrinsics that shift or split a vector may read an uninitialised
// value: their own placeholder for lanes they replace.)
#pragma GCC diagnostic push
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

namespace {

// A lane counts a member: counts + 1 in the lanes whose bound lies above it.
struct Below {
  __m512i bounds, ones;
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline __m512i operator()(
      __m512i counts, uint32_t member) const {
    const __mmask16 lower =
        _mm512_cmplt_epu32_mask(_mm512_set1_epi32(static_cast<int>(member)), bounds);
    return _mm512_mask_add_epi32(counts, lower, counts, ones);
  }
};

// A lane counts a member: counts + 1 in the lanes whose window [bound, bound + width) holds
// it. member - bound, wrapped in 32 bits, lies below the width exactly then, as no window
// passes 2^32 (asserted at windows_by_vectors).
struct InWindow {
  __m512i bounds, widths, ones;
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline __m512i operator()(
      __m512i counts, uint32_t member) const {
    const __m512i offsets = _mm512_sub_epi32(_mm512_set1_epi32(static_cast<int>(member)), bounds);
    return _mm512_mask_add_epi32(counts, _mm512_cmplt_epu32_mask(offsets, widths), counts, ones);
  }
};

// Lane counts summed in 64-bit lanes (16 counts of up to 2^31 each), across the blocks: one
// sum of the lanes at the end, not one a block.
[[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline __m512i add_counts(
    __m512i totals, __m512i counts, __m512i low_halves) {
  return _mm512_add_epi64(totals, _mm512_add_epi64(_mm512_and_si512(counts, low_halves),
                                                   _mm512_srli_epi64(counts, 32)));
}

// The lanes of the 32 members at `at` that lie below `bound` (in every lane): two compares of 16.
struct BelowIn32 {
  __m512i bound;
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline unsigned operator()(
      const uint32_t* at) const {
    return _mm512_cmplt_epu32_mask(_mm512_loadu_si512(at), bound) |
           unsigned{_mm512_cmplt_epu32_mask(_mm512_loadu_si512(at + 16), bound)} << 16;
  }
};

// The members, and the sums so far: totals per lane in 64 bits, and sum for the `below` parts.
template <std::size_t kChunk>
struct Pass {
  const uint32_t* members;
  std::size_t size;
  uint32_t top;
  __m512i tops, ones, low_halves, totals;
  int64_t sum;

  // One block of up to 16 bounds of a stream.
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline void block(Stream& s) {
    const auto n = static_cast<unsigned>(std::min<std::ptrdiff_t>(16, s.h - s.first));
    s.h -= n;
    // Lanes past the block's n bounds hold bound 0, which no member is below: the compares
    // need no mask (a masked compare reloads its mask for every member, on the port the
    // compares use).
    const auto lanes = static_cast<__mmask16>((1u << n) - 1);
    const __m512i bounds =
        _mm512_maskz_sub_epi32(lanes, tops, _mm512_maskz_loadu_epi32(lanes, s.h));
    const uint32_t largest = top - s.h[0];
    const __m512i counts =
        block_counts<kChunk, __m512i>(members, size, s.below, largest, Below{bounds, ones});
    totals = add_counts(totals, counts, low_halves);
    sum += int64_t{n} * static_cast<int64_t>(s.below);
    s.below += static_cast<uint32_t>(_mm512_cvtsi512_si32(counts));  // lane 0: the largest
  }
};

// One block of up to 16 bounds of a stream for the window counts: each member from the rank
// of the block's smallest bound up to the end of its largest bound's window is compared with
// every window at once. Then `below` moves on to the rank of the next block's smallest bound.
template <std::size_t kChunk>
struct WindowPass {
  const uint32_t* members;
  std::size_t size;
  uint32_t top, width;
  __m512i tops, ones, low_halves, totals;
  __m256i narrow_totals;

  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline void block(Stream& s) {
    const auto n = static_cast<unsigned>(std::min<std::ptrdiff_t>(16, s.h - s.first));
    s.h -= n;
    const auto lanes = static_cast<__mmask16>((1u << n) - 1);
    const __m512i bounds = _mm512_sub_epi32(tops, _mm512_maskz_loadu_epi32(lanes, s.h));
    // Lanes past the block's n bounds have windows of width 0, which hold no member.
    const __m512i widths = _mm512_maskz_set1_epi32(lanes, static_cast<int>(width));
    // Past every window of the block; exact in 64 bits.
    const uint64_t end = uint64_t{top - s.h[0]} + width;
    const uint32_t smallest = top - s.h[n - 1];
    if (is_narrow(end, smallest, width)) {
      // The 16 windows' low halves, in order.
      const InNarrowWindow in_window =
          narrow_windows(_mm512_cvtepi32_epi16(bounds), _mm512_cvtepi32_epi16(widths));
      narrow_totals = add_narrow_counts(
          narrow_totals,
          narrow_block_counts<kChunk>(members, size, s.below, end, smallest, in_window));
    } else {
      const __m512i counts = block_counts<kChunk, __m512i>(members, size, s.below, end,
                                                           InWindow{bounds, widths, ones});
      totals = add_counts(totals, counts, low_halves);
    }
    if (s.done()) return;
    const uint32_t next_smallest = top - s.h[-1];
    move_to_rank(s, members, size, next_smallest,
                 BelowIn32{_mm512_set1_epi32(static_cast<int>(next_smallest))});
  }
};

// The two passes, with kChunk members compared between two tests of a block's end; the entry
// points below are the table's copies.
template <std::size_t kChunk>
[[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline int64_t ranks_in_chunks(
    std::span<const uint32_t> sorted, Start start, const uint32_t* first, const uint32_t* last,
    uint32_t top) {
  Pass<kChunk> pass{sorted.data(),
                    sorted.size(),
                    top,
                    _mm512_set1_epi32(static_cast<int>(top)),
                    _mm512_set1_epi32(1),
                    _mm512_set1_epi64(0xffffffff),
                    _mm512_setzero_si512(),
                    0};
  in_two_streams(pass, start, first, last);
  return pass.sum + _mm512_reduce_add_epi64(pass.totals);
}

template <std::size_t kChunk>
[[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline int64_t windows_in_chunks(
    std::span<const uint32_t> sorted, Start start, const uint32_t* first, const uint32_t* last,
    uint32_t top, uint32_t width) {
  // The wrapped compare of InWindow and each block's end need every window to end by 2^32.
  assert(first == last || uint64_t{static_cast<uint32_t>(top - *first)} + width <= uint64_t{1}
                                                                                       << 32);
  WindowPass<kChunk> pass{sorted.data(),
                          sorted.size(),
                          top,
                          width,
                          _mm512_set1_epi32(static_cast<int>(top)),
                          _mm512_set1_epi32(1),
                          _mm512_set1_epi64(0xffffffff),
                          _mm512_setzero_si512(),
                          _mm256_setzero_si256()};
  in_two_streams(pass, start, first, last);
  return _mm512_reduce_add_epi64(pass.totals) + sum_of_lanes(pass.narrow_totals);
}

}  // namespace

[[gnu::target(FREECELLS_COPY_TARGET)]] int64_t sum_by_vectors(std::span<const uint32_t> sorted,
                                                              Start start, const uint32_t* first,
                                                              const uint32_t* last, uint32_t top) {
  return ranks_in_chunks<4>(sorted, start, first, last, top);
}

[[gnu::target(FREECELLS_COPY_TARGET)]] int64_t windows_by_vectors(std::span<const uint32_t> sorted,
                                                                  Start start,
                                                                  const uint32_t* first,
                                                                  const uint32_t* last,
                                                                  uint32_t top, uint32_t width) {
  return windows_in_chunks<4>(sorted, start, first, last, top, width);
}

[[gnu::target(FREECELLS_COPY_TARGET)]] int64_t sum_by_vectors_in_eights(
    std::span<const uint32_t> sorted, Start start, const uint32_t* first, const uint32_t* last,
    uint32_t top) {
  return ranks_in_chunks<8>(sorted, start, first, last, top);
}

[[gnu::target(FREECELLS_COPY_TARGET)]] int64_t windows_by_vectors_in_eights(
    std::span<const uint32_t> sorted, Start start, const uint32_t* first, const uint32_t* last,
    uint32_t top, uint32_t width) {
  return windows_in_chunks<8>(sorted, start, first, last, top, width);
}
#pragma GCC diagnostic pop

}  // namespace freecells::rank_sums
#endif
