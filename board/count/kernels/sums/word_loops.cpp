// count_common: one loop, compiled once for each copy's instruction sets.
#include "board/count/kernels/sums/word_loops.hpp"

#include <bit>

#include "board/bits.hpp"

// The copies' instruction sets: 512-bit vectors with a vector popcount, and the popcount
// instruction alone.
#define FREECELLS_WORDS_AVX512 "avx512f,avx512bw,avx512vl,avx512vpopcntdq,popcnt"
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

[[gnu::target(FREECELLS_WORDS_POPCNT)]] int64_t with_popcnt(const uint64_t* a, const uint64_t* b,
                                                            unsigned b_shift, const uint64_t* c,
                                                            unsigned c_shift, std::size_t n) {
  return common_words(a, b, b_shift, c, c_shift, n);
}
#endif

// Prices in the cost model's units for a bitset word (cost_units.hpp): the vector copy does 8
// words a step (each method's time a unit, with and without it: bench/calibrate).
const CopyRow<Entry> kCopies[] = {
#if FREECELLS_VECTOR_COPIES
    {with_vectors, "words-vpopcntdq", FREECELLS_WORDS_AVX512, 1},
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
  return word_loops::fastest().entry(a, b, b_shift, c, c_shift, n);
}

}  // namespace freecells
