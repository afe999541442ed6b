// Bitsets of free residues and the windows read from them, shared by the row sweep and the
// marked-lines count. Internal to board/count.
//
// Tested: through both methods, forced on every board of tests/board_test.cpp and
// tests/board_shapes_test.cpp where their cost is small.
#pragma once

#include <cstdint>
#include <vector>

#include "board/bits.hpp"
#include "board/count/kernels/sums/word_loops.hpp"
#include "board/sets/mark_set.hpp"

namespace freecells {

inline std::size_t words_for(int64_t bits) { return static_cast<std::size_t>((bits + 63) / 64); }

// Bits [0, count) set, plus one spare zero word so that windows may read one word past.
inline void fill_ones(std::vector<uint64_t>& bits, int64_t count) {
  bits.clear();
  bits.reserve(words_for(count) + 1);
  bits.resize(static_cast<std::size_t>(count / 64), ~uint64_t{0});
  if (count % 64) bits.push_back((uint64_t{1} << (count % 64)) - 1);
  bits.resize(words_for(count) + 1, 0);
}

// Bits [0, length): bit i is set when the residue i mod `modulus` (or, when `negated`, the
// residue -i mod `modulus`) is not in `marked`. With length 2 * modulus, every window of up
// to `modulus` bits that starts below `modulus` is contiguous. Cost O(length / 64 + |marked|
// * length / modulus).
inline void build_free_residues(std::vector<uint64_t>& bits, const MarkSet& marked, int64_t modulus,
                                int64_t length, bool negated = false) {
  fill_ones(bits, length);
  marked.for_each([&](uint32_t r) {
    const int64_t first = negated && r != 0 ? modulus - r : r;
    for (int64_t i = first; i < length; i += modulus)
      clear_bit(bits.data(), static_cast<uint64_t>(i));
  });
}

// Reads 64-bit windows of a bitset that all start at the same bit within their word:
// word i of the window starting at bit `start` is at(i). Reads one word past the window.
class Windows {
 public:
  Windows(const std::vector<uint64_t>& bits, int64_t start)
      : words_(bits.data() + (start >> 6)), shift_(static_cast<unsigned>(start & 63)) {}

  uint64_t at(std::size_t i) const { return window_word(words_ + i, shift_); }

 private:
  const uint64_t* words_;
  unsigned shift_;
};

// The number of bits set in all of words [0, n) of `a`, the window of `b` from bit b_start
// and the window of `c` from bit c_start (each with a spare word past the window).
inline int64_t count_in_all(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b,
                            int64_t b_start, const std::vector<uint64_t>& c, int64_t c_start,
                            std::size_t n) {
  return count_common(a.data(), b.data() + (b_start >> 6), static_cast<unsigned>(b_start & 63),
                      c.data() + (c_start >> 6), static_cast<unsigned>(c_start & 63), n);
}

// Bits [0, length) of `out` (plus spare words) with bit i = bit (i mod period) of `base`,
// which must hold bits [0, period + 128) with that same pattern.
inline void extend_periodically(std::vector<uint64_t>& out, const std::vector<uint64_t>& base,
                                int64_t period, int64_t length) {
  const std::size_t words = words_for(length);
  out.clear();
  out.reserve(words + 1);
  int64_t start = 0;  // 64 k mod period, for word k
  for (std::size_t k = 0; k < words; ++k) {
    out.push_back(Windows(base, start).at(0));
    start = (start + 64) % period;
  }
  out.push_back(0);
}

}  // namespace freecells
