#include "board/count/word_loops.hpp"

namespace freecells {

namespace word_loops {

namespace {

// Prices in the cost model's units for a bitset word (cost_units.hpp): the vector copy does 8
// words a step; with these every method costs about 0.05-0.6 ns a unit on the 2-core EPYC
// machines with the vector loop, and 0.1-0.6 ns without it (bench/calibrate).
const CopyRow<Copy> kCopies[] = {
    {Copy::vector, "AVX-512 VPOPCNTDQ", FREECELLS_WORDS_AVX512, 1},
    {Copy::popcnt, "popcnt", FREECELLS_WORDS_POPCNT, 4},
    {Copy::portable, "portable", "", 4},
};

int64_t portable(const uint64_t* a, const uint64_t* b, unsigned b_shift, const uint64_t* c,
                 unsigned c_shift, std::size_t n) {
  return common_words(a, b, b_shift, c, c_shift, n);
}

}  // namespace

std::span<const CopyRow<Copy>> copies() { return kCopies; }

const CopyRow<Copy>& fastest() {
  static const CopyRow<Copy>& row = fastest_available(copies());
  return row;
}

bool available(Copy copy) { return copy_available(copies(), copy); }

int64_t count(Copy copy, const uint64_t* a, const uint64_t* b, unsigned b_shift, const uint64_t* c,
              unsigned c_shift, std::size_t n) {
  switch (copy) {
    case Copy::vector:
      return with_vectors(a, b, b_shift, c, c_shift, n);
    case Copy::popcnt:
      return with_popcnt(a, b, b_shift, c, c_shift, n);
    case Copy::portable:
      return portable(a, b, b_shift, c, c_shift, n);
  }
  return portable(a, b, b_shift, c, c_shift, n);
}

}  // namespace word_loops

int64_t count_common(const uint64_t* a, const uint64_t* b, unsigned b_shift, const uint64_t* c,
                     unsigned c_shift, std::size_t n) {
  static const word_loops::Copy copy = word_loops::fastest().copy;
  return word_loops::count(copy, a, b, b_shift, c, c_shift, n);
}

}  // namespace freecells
