// The word loop's copies for instruction sets beyond baseline x86-64, each compiled for
// exactly its list (cpu_features.hpp). Elsewhere they are the portable loop.
#include "board/count/word_loops.hpp"

namespace freecells::word_loops {

#if defined(__x86_64__) && defined(__GNUC__)
#define FREECELLS_TARGET(list) [[gnu::target(list)]]
#else
#define FREECELLS_TARGET(list)
#endif

FREECELLS_TARGET(FREECELLS_WORDS_AVX512)
int64_t with_vectors(const uint64_t* a, const uint64_t* b, unsigned b_shift, const uint64_t* c,
                     unsigned c_shift, std::size_t n) {
  return common_words(a, b, b_shift, c, c_shift, n);
}

FREECELLS_TARGET(FREECELLS_WORDS_POPCNT)
int64_t with_popcnt(const uint64_t* a, const uint64_t* b, unsigned b_shift, const uint64_t* c,
                    unsigned c_shift, std::size_t n) {
  return common_words(a, b, b_shift, c, c_shift, n);
}

#undef FREECELLS_TARGET

}  // namespace freecells::word_loops
