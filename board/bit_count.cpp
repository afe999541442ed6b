#include "board/bit_count.hpp"

namespace freecells {

namespace bit_count {

namespace {

const CopyRow<Copy> kCopies[] = {
    {Copy::popcnt, "popcnt", FREECELLS_BITS_POPCNT, 0},
    {Copy::portable, "portable", "", 0},
};

int64_t portable(const uint64_t* words, std::size_t n) {
  int64_t count = 0;
  for (std::size_t i = 0; i < n; ++i) count += popcount_word(words[i]);
  return count;
}

#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target(FREECELLS_BITS_POPCNT)]]
#endif
int64_t
with_popcnt(const uint64_t* words, std::size_t n) {
  int64_t count = 0;
  for (std::size_t i = 0; i < n; ++i) count += __builtin_popcountll(words[i]);
  return count;
}

}  // namespace

std::span<const CopyRow<Copy>> copies() { return kCopies; }

bool available(Copy copy) { return copy_available(copies(), copy); }

int64_t count(Copy copy, const uint64_t* words, std::size_t n) {
  switch (copy) {
    case Copy::popcnt:
      return with_popcnt(words, n);
    case Copy::portable:
      return portable(words, n);
  }
  return portable(words, n);
}

}  // namespace bit_count

int64_t count_bits(const uint64_t* words, std::size_t n) {
  static const bit_count::Copy copy = fastest_available(bit_count::copies()).copy;
  return bit_count::count(copy, words, n);
}

}  // namespace freecells
