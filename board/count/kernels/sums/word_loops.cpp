// count_common: one loop, compiled once for each copy's instruction sets.
#include "board/count/kernels/sums/word_loops.hpp"

#include <bit>
#include <cassert>

#include "board/bits.hpp"

#if FREECELLS_VECTOR_COPIES
#include <immintrin.h>
#endif

// The copies' instruction sets: 512-bit vectors with a vector popcount, and the popcount
// instruction alone.
#define FREECELLS_WORDS_AVX512 "avx512f,avx512bw,avx512vl,avx512vpopcntdq,popcnt"
#define FREECELLS_WORDS_AVX2 "avx2,popcnt"
#define FREECELLS_WORDS_POPCNT "popcnt"

namespace freecells {

namespace word_loops {

namespace {

// The loop itself, as every copy runs it: inlined into each, so that each is compiled for its
// own instruction sets (the vector copy does 8 words a step).
[[gnu::always_inline]] inline int64_t common_words(const uint64_t* a, const uint64_t* b,
                                                   unsigned b_shift, const uint64_t* c,
                                                   unsigned c_shift, std::size_t n) {
  int64_t count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    count += std::popcount(a[i] & window_word(b + i, b_shift) & window_word(c + i, c_shift));
  }
  return count;
}

int64_t portable(const uint64_t* a, const uint64_t* b, unsigned b_shift, const uint64_t* c,
                 unsigned c_shift, std::size_t n) {
  return common_words(a, b, b_shift, c, c_shift, n);
}

#if FREECELLS_VECTOR_COPIES
[[gnu::target(FREECELLS_WORDS_AVX512)]] int64_t with_vectors(const uint64_t* a, const uint64_t* b,
                                                             unsigned b_shift, const uint64_t* c,
                                                             unsigned c_shift, std::size_t n) {
  return common_words(a, b, b_shift, c, c_shift, n);
}

[[gnu::target(FREECELLS_WORDS_AVX2), gnu::always_inline]] inline __m256i load(const uint64_t* x) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x));
}

// 4 words a step: each window of two unaligned loads and two shifts (a shift by 64 clears a
// lane, as the window of shift 0 needs), the bits counted by nibbles through a 16-byte table
// (vpshufb) and the bytes summed into 64-bit lanes (vpsadbw); the last words as the popcnt
// copy counts them.
[[gnu::target(FREECELLS_WORDS_AVX2)]] int64_t with_avx2(const uint64_t* a, const uint64_t* b,
                                                        unsigned b_shift, const uint64_t* c,
                                                        unsigned c_shift, std::size_t n) {
  const __m128i b_right = _mm_cvtsi32_si128(static_cast<int>(b_shift));
  const __m128i b_left = _mm_cvtsi32_si128(static_cast<int>(64 - b_shift));
  const __m128i c_right = _mm_cvtsi32_si128(static_cast<int>(c_shift));
  const __m128i c_left = _mm_cvtsi32_si128(static_cast<int>(64 - c_shift));
  const __m256i nibble = _mm256_set1_epi8(0x0f);
  const __m256i bits_of = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1,
                                           2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
  __m256i totals = _mm256_setzero_si256();
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256i bw = _mm256_or_si256(_mm256_srl_epi64(load(b + i), b_right),
                                       _mm256_sll_epi64(load(b + i + 1), b_left));
    const __m256i cw = _mm256_or_si256(_mm256_srl_epi64(load(c + i), c_right),
                                       _mm256_sll_epi64(load(c + i + 1), c_left));
    const __m256i v = _mm256_and_si256(load(a + i), _mm256_and_si256(bw, cw));
    const __m256i bits = _mm256_add_epi8(
        _mm256_shuffle_epi8(bits_of, _mm256_and_si256(v, nibble)),
        _mm256_shuffle_epi8(bits_of, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble)));
    totals = _mm256_add_epi64(totals, _mm256_sad_epu8(bits, _mm256_setzero_si256()));
  }
  const __m128i pairs =
      _mm_add_epi64(_mm256_castsi256_si128(totals), _mm256_extracti128_si256(totals, 1));
  return _mm_cvtsi128_si64(pairs) + _mm_extract_epi64(pairs, 1) +
         common_words(a + i, b + i, b_shift, c + i, c_shift, n - i);
}

[[gnu::target(FREECELLS_WORDS_POPCNT)]] int64_t with_popcnt(const uint64_t* a, const uint64_t* b,
                                                            unsigned b_shift, const uint64_t* c,
                                                            unsigned c_shift, std::size_t n) {
  return common_words(a, b, b_shift, c, c_shift, n);
}
#endif

// Prices in the cost model's units for a bitset word (cost_units.hpp): the AVX-512 copy does 8
// words a step and the AVX2 one 4 (each method's time a unit, with and without them:
// bench/calibrate, freecells_ways --copy). The AVX2 copy comes after the AVX-512 one, which
// every processor that has it runs faster, and is priced beside the other AVX2 copies.
const CopyRow<Entry> kCopies[] = {
#if FREECELLS_VECTOR_COPIES
    {with_vectors, "words-vpopcntdq", FREECELLS_WORDS_AVX512, 1},
    {with_avx2, "words-avx2", FREECELLS_WORDS_AVX2, 2},
    {with_popcnt, "words-popcnt", FREECELLS_WORDS_POPCNT, 4},
#endif
    {portable, "words-portable", "", 4},
};

}  // namespace

std::span<const CopyRow<Entry>> copies() { return kCopies; }

const CopyRow<Entry>& fastest() {
  static const CopyRow<Entry>& row = fastest_available(copies());
  return row;
}

}  // namespace word_loops

int64_t count_common(const uint64_t* a, const uint64_t* b, unsigned b_shift, const uint64_t* c,
                     unsigned c_shift, std::size_t n) {
  assert(b_shift < 64 && c_shift < 64);  // each copy shifts by 64 - shift too
  return word_loops::fastest().entry(a, b, b_shift, c, c_shift, n);
}

}  // namespace freecells
