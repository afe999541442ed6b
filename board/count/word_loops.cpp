#include "board/count/word_loops.hpp"

#include <bit>

#include "board/bits.hpp"
#include "board/cpu_features.hpp"

namespace freecells {

namespace {

// The loop itself, inlined into each copy so that each is compiled for its own target.
[[gnu::always_inline]] inline int64_t common_words(const uint64_t* a, const uint64_t* b,
                                                   unsigned b_shift, const uint64_t* c,
                                                   unsigned c_shift, std::size_t n) {
  int64_t count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    count += std::popcount(a[i] & window_word(b + i, b_shift) & window_word(c + i, c_shift));
  }
  return count;
}

}  // namespace

namespace word_loops {

int64_t portable(const uint64_t* a, const uint64_t* b, unsigned b_shift, const uint64_t* c,
                 unsigned c_shift, std::size_t n) {
  return common_words(a, b, b_shift, c, c_shift, n);
}

#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target(FREECELLS_WORDS_AVX512)]] int64_t vector(const uint64_t* a, const uint64_t* b,
                                                       unsigned b_shift, const uint64_t* c,
                                                       unsigned c_shift, std::size_t n) {
  return common_words(a, b, b_shift, c, c_shift, n);
}

[[gnu::target(FREECELLS_WORDS_POPCNT)]] int64_t with_popcnt(const uint64_t* a, const uint64_t* b,
                                                            unsigned b_shift, const uint64_t* c,
                                                            unsigned c_shift, std::size_t n) {
  return common_words(a, b, b_shift, c, c_shift, n);
}

bool vector_available() { return processor_has(FREECELLS_WORDS_AVX512); }
bool popcnt_available() { return processor_has(FREECELLS_WORDS_POPCNT); }
#else
int64_t vector(const uint64_t* a, const uint64_t* b, unsigned b_shift, const uint64_t* c,
               unsigned c_shift, std::size_t n) {
  return common_words(a, b, b_shift, c, c_shift, n);
}
int64_t with_popcnt(const uint64_t* a, const uint64_t* b, unsigned b_shift, const uint64_t* c,
                    unsigned c_shift, std::size_t n) {
  return common_words(a, b, b_shift, c, c_shift, n);
}

bool vector_available() { return false; }
bool popcnt_available() { return false; }
#endif

}  // namespace word_loops

int64_t count_common(const uint64_t* a, const uint64_t* b, unsigned b_shift, const uint64_t* c,
                     unsigned c_shift, std::size_t n) {
  static const auto loop = word_loops::vector_available()   ? word_loops::vector
                           : word_loops::popcnt_available() ? word_loops::with_popcnt
                                                            : word_loops::portable;
  return loop(a, b, b_shift, c, c_shift, n);
}

}  // namespace freecells
