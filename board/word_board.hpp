// A board of at most 64 cells (W >= 3), kept as one 64-bit word: bit n - 1 is cell n.
//
// Everything a piece marks depends only on its cell and on W, so each cell has a
// precomputed word of the cells it marks (its column, its row, and the two ray classes:
// the cells whose numbers agree with its own mod W + 1 and mod W - 1, in both directions).
// Marking is one OR; the count is one popcount. The words are built once per width, on
// first use, and kept: 62 widths of 64 words, 31 KB at most. Starting a case on a width seen
// before is a few instructions, with no branch on the board's size: a stream of small cases
// spends its time reading and writing, not here.
//
// Tested: tests/board_test.cpp (every placement of one and two pieces up to 7x7, known rows
// such as 64 x 1) and tests/board_shapes_test.cpp (every shape around 64 cells).
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <memory>

#include "board/bit_count.hpp"

namespace freecells {

class WordBoard {
 public:
  static constexpr int64_t kMaxCells = 64;

  static bool fits(int64_t width, int64_t height) {
    return width >= 3 && height >= 1 && width * height <= kMaxCells;
  }

  // Starts a case on a board that fits.
  void reset(int32_t width, int32_t height) {
    const Reach* reach = reach_by_width_[static_cast<std::size_t>(width)].get();
    reach_ = reach != nullptr ? reach : first_reach(width);
    width_ = static_cast<uint64_t>(width);
    // 3 <= W * H <= 64, so the shift is 0..61.
    on_board_ = ~uint64_t{0} >> (kMaxCells - int64_t{width} * height);
    marked_ = 0;
  }

  // Marks the piece at 0-based column and row, both on the board.
  void mark(uint64_t column, uint64_t row) { marked_ |= (*reach_)[row * width_ + column]; }

  int64_t free_cells() const { return popcount_word(on_board_ & ~marked_); }

 private:
  using Reach = std::array<uint64_t, kMaxCells>;  // by cell index n - 1
  static Reach reach_for_width(int64_t width);
  // The words of a width not seen before, built and kept.
  [[gnu::noinline]] const Reach* first_reach(int32_t width);

  std::array<std::unique_ptr<Reach>, kMaxCells + 1> reach_by_width_;
  const Reach* reach_ = nullptr;
  uint64_t width_ = 0;
  uint64_t on_board_ = 0;  // bits of the cells 1..W*H
  uint64_t marked_ = 0;
};

}  // namespace freecells
