// count_bits: a portable loop, and a copy compiled for the popcount instruction.
#include "board/bit_count.hpp"

// The popcount copy's instruction sets.
#define FREECELLS_BITS_POPCNT "popcnt"

namespace freecells {

namespace bit_count {

namespace {

int64_t portable(const uint64_t* words, std::size_t n) {
  int64_t count = 0;
  for (std::size_t i = 0; i < n; ++i) count += popcount_word(words[i]);
  return count;
}

#if FREECELLS_VECTOR_COPIES
[[gnu::target(FREECELLS_BITS_POPCNT)]] int64_t with_popcnt(const uint64_t* words, std::size_t n) {
  int64_t count = 0;
  for (std::size_t i = 0; i < n; ++i) count += __builtin_popcountll(words[i]);
  return count;
}
#endif

// Unpriced: the count of a one-word board has no choice to make.
const CopyRow<Entry> kCopies[] = {
#if FREECELLS_VECTOR_COPIES
    {with_popcnt, "bits-popcnt", FREECELLS_BITS_POPCNT, 0},
#endif
    {portable, "bits-portable", "", 0},
};

}  // namespace

std::span<const CopyRow<Entry>> copies() { return kCopies; }

const CopyRow<Entry>& fastest() {
  static const CopyRow<Entry>& row = fastest_available(copies());
  return row;
}

}  // namespace bit_count

int64_t count_bits(const uint64_t* words, std::size_t n) {
  return bit_count::fastest().entry(words, n);
}

}  // namespace freecells
