#include "board/bit_count.hpp"

#include "board/cpu_features.hpp"

namespace freecells {

namespace bit_count {

int64_t portable(const uint64_t* words, std::size_t n) {
  int64_t count = 0;
  for (std::size_t i = 0; i < n; ++i) count += popcount_word(words[i]);
  return count;
}

#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target(FREECELLS_BITS_POPCNT)]] int64_t with_popcnt(const uint64_t* words, std::size_t n) {
  int64_t count = 0;
  for (std::size_t i = 0; i < n; ++i) count += __builtin_popcountll(words[i]);
  return count;
}
bool popcnt_available() { return processor_has(FREECELLS_BITS_POPCNT); }
#else
int64_t with_popcnt(const uint64_t* words, std::size_t n) { return portable(words, n); }
bool popcnt_available() { return false; }
#endif

}  // namespace bit_count

int64_t count_bits(const uint64_t* words, std::size_t n) {
  static const auto copy =
      bit_count::popcnt_available() ? bit_count::with_popcnt : bit_count::portable;
  return copy(words, n);
}

}  // namespace freecells
