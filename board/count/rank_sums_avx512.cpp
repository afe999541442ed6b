// The sums of ranks for AVX-512: blocks of 16 bounds against 16 members.
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

#include <algorithm>

#include "board/count/rank_sums.hpp"

namespace freecells::rank_sums {

// (GCC 12 warns that its intrinsics that shift or split a vector may read an uninitialised
// value: their own placeholder for lanes they replace.)
#pragma GCC diagnostic push
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The bounds in blocks of up to 16, from the smallest. `below` is the rank of the block's
// smallest bound, so every member before it lies below every bound of the block; each
// member from there is compared with the whole block (one broadcast, compare and masked add
// per member) until a member reaches the block's largest bound. A lane's count is then its
// bound's rank less `below`, and the largest bound's rank is where the next block starts.
[[gnu::target(FREECELLS_RANKS_AVX512)]] int64_t sum_by_vectors(std::span<const uint32_t> sorted,
                                                               std::size_t below,
                                                               const uint32_t* first,
                                                               const uint32_t* last, uint32_t top) {
  const uint32_t* members = sorted.data();
  const std::size_t size = sorted.size();
  const __m512i tops = _mm512_set1_epi32(static_cast<int>(top));
  const __m512i ones = _mm512_set1_epi32(1);
  int64_t sum = 0;
  for (const uint32_t* h = last; h != first;) {
    const auto n = static_cast<unsigned>(std::min<std::ptrdiff_t>(16, h - first));
    h -= n;
    const auto lanes = static_cast<__mmask16>((1u << n) - 1);
    const __m512i bounds = _mm512_sub_epi32(tops, _mm512_maskz_loadu_epi32(lanes, h));
    const uint32_t largest = top - h[0];
    __m512i counts = _mm512_setzero_si512();
    std::size_t next = below;
    for (;;) {
      const std::size_t block_end = std::min(size, next + 16);
      for (std::size_t i = next; i < block_end; ++i) {
        const __mmask16 lower = _mm512_mask_cmplt_epu32_mask(
            lanes, _mm512_set1_epi32(static_cast<int>(members[i])), bounds);
        counts = _mm512_mask_add_epi32(counts, lower, counts, ones);
      }
      if (block_end == size || members[block_end - 1] >= largest) break;
      next = block_end;
    }
    // Summed in 64 bits: 16 counts of up to 2^31 each.
    sum += int64_t{n} * static_cast<int64_t>(below) +
           _mm512_reduce_add_epi64(
               _mm512_add_epi64(_mm512_and_si512(counts, _mm512_set1_epi64(0xffffffff)),
                                _mm512_srli_epi64(counts, 32)));
    below += static_cast<uint32_t>(_mm512_cvtsi512_si32(counts));  // lane 0: the largest bound
  }
  return sum;
}
#pragma GCC diagnostic pop

}  // namespace freecells::rank_sums
#endif
