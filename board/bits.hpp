// Bit v of a bitset stored as 64-bit words, bit v in word v / 64 at position v % 64; and a
// 64-bit window of such a bitset. The one definition of these for the board.
//
// Tested: through every bitset of the board (tests/mark_set_test.cpp, tests/word_loops_test.cpp
// and the board tests).
#pragma once

#include <cstdint>

namespace freecells {

inline void set_bit(uint64_t* words, uint64_t v) { words[v >> 6] |= uint64_t{1} << (v & 63); }
inline void clear_bit(uint64_t* words, uint64_t v) { words[v >> 6] &= ~(uint64_t{1} << (v & 63)); }
inline bool test_bit(const uint64_t* words, uint64_t v) { return (words[v >> 6] >> (v & 63)) & 1; }

// Bits [shift, shift + 64) of the bitset starting at words (shift < 64): reads words[0] and
// words[1]. Shifting the high word in two steps keeps the shift below 64 when shift is 0.
[[gnu::always_inline]] inline uint64_t window_word(const uint64_t* words, unsigned shift) {
  return (words[0] >> shift) | ((words[1] << 1) << (63 - shift));
}

}  // namespace freecells
