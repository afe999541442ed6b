// The window counts of a narrow block (rank_sums_avx2.cpp, rank_sums_avx512.cpp): a block of up
// to 16 windows whose members to compare, [smallest bound, end), span less than 2^16, with a
// width below 2^15, counted in 16-bit lanes of one 256-bit vector. Cost: three operations on 16
// lanes a member, where 32-bit lanes take six on AVX2 (two vectors of 8) and three on 16 lanes
// of AVX-512 beside a mask register. The including file defines FREECELLS_COPY_TARGET first, as
// for two_streams.hpp; every function here is compiled for exactly its sets (each has AVX2).
//
// Every offset member - bound then lies in (-(2^16 - width), 2^16), and its low 16 bits lie
// below the width exactly where the member lies in the window, so they are all a lane needs. A
// lane counts at most width members, below 2^15, exact in 16 bits and summed as signed pairs.
//
// Tested through its copies: tests/rank_sums_test.cpp's narrow tables against a count bound by
// bound.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace freecells::rank_sums {
namespace {

constexpr uint64_t kNarrowSpan = uint64_t{1} << 16;
constexpr uint32_t kNarrowWidth = uint32_t{1} << 15;

// Where bounds and members are about as dense, as a column's walks and A's keys are, a block's
// members number about 16 and vary from block to block, so a loop that tests for the block's end
// every few members leaves it mispredicted once a block. A narrow block takes its first
// kNarrowFirst members with no test between them instead (one test after): most blocks end
// there. 24 measured fastest of 16 to 32 on the column count through windows.
constexpr std::size_t kNarrowFirst = 24;

// Whether a block whose members to compare are [smallest, end) is narrow.
inline bool is_narrow(uint64_t end, uint32_t smallest, uint32_t width) {
  return end - smallest < kNarrowSpan && width < kNarrowWidth;
}

// A member's low 16 bits in every lane (one broadcast from memory, little-endian).
[[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline __m256i low_half(
    const uint32_t* member) {
  uint16_t low;
  std::memcpy(&low, member, sizeof low);
  return _mm256_set1_epi16(static_cast<short>(low));
}

// A lane counts a member (its low 16 bits in every lane of `m`): counts + 1 in the lanes whose
// window holds it. The bounds and widths are held with their sign bits (bit 15) flipped, so that
// m - flipped bound is the member's offset, flipped, and a signed compare orders it as unsigned.
struct InNarrowWindow {
  __m256i flipped_bounds, flipped_widths;
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline __m256i operator()(
      __m256i counts, __m256i m) const {
    return _mm256_sub_epi16(
        counts, _mm256_cmpgt_epi16(flipped_widths, _mm256_sub_epi16(m, flipped_bounds)));
  }
};

// The 16 windows' low halves (`bounds`, `widths`: width, or 0 in lanes past the block) held as
// InNarrowWindow needs them.
[[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline InNarrowWindow narrow_windows(
    __m256i bounds, __m256i widths) {
  const __m256i sign16 = _mm256_set1_epi16(INT16_MIN);
  return {_mm256_xor_si256(bounds, sign16), _mm256_xor_si256(widths, sign16)};
}

// The block's members from `next` (the rank of `smallest`, its smallest bound), before `end`.
// First kNarrowFirst members at once, where the last of them lies below smallest + 2^16: those
// past `end` then have offsets from width up to below 2^16 from every bound, in no window, even
// in 16 bits. Then kChunk a step while a step's last member lies before `end`, and the few left
// before it, each past `end` counted as `end` itself (whose offset, width or more and below
// 2^16, lies in no window).
template <std::size_t kChunk>
[[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline __m256i narrow_block_counts(
    const uint32_t* members, std::size_t size, std::size_t next, uint64_t end, uint32_t smallest,
    const InNarrowWindow& in_window) {
  __m256i counts = _mm256_setzero_si256();
  if (next + kNarrowFirst <= size && members[next + kNarrowFirst - 1] - smallest < uint32_t{1}
                                                                                       << 16) {
#pragma GCC unroll 32
    for (std::size_t i = 0; i < kNarrowFirst; ++i)
      counts = in_window(counts, low_half(members + next + i));
    if (members[next + kNarrowFirst - 1] >= end) return counts;
    next += kNarrowFirst;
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

// The 16-bit counts of 16 lanes summed in 4 64-bit lanes, across the blocks.
[[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline __m256i add_narrow_counts(
    __m256i totals, __m256i counts) {
  const __m256i pairs = _mm256_madd_epi16(counts, _mm256_set1_epi16(1));  // 8 sums, each < 2^16
  return _mm256_add_epi64(totals,
                          _mm256_add_epi64(_mm256_and_si256(pairs, _mm256_set1_epi64x(0xffffffff)),
                                           _mm256_srli_epi64(pairs, 32)));
}

// The sum of 4 64-bit lanes.
[[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline int64_t sum_of_lanes(__m256i x) {
  const __m128i pairs = _mm_add_epi64(_mm256_castsi256_si128(x), _mm256_extracti128_si256(x, 1));
  return _mm_cvtsi128_si64(pairs) + _mm_extract_epi64(pairs, 1);
}

}  // namespace
}  // namespace freecells::rank_sums
