// One row counted by bitset windows, as the row sweep counts every free row and the sparse
// count's rows-by-windows way counts every marked row. Internal to board/count.
//
// Along row y, x = 1..W walks both residues upwards by one from (2 - y) mod (W+1) and
// y mod (W-1), so each residue set seen from the row is a W-bit window of a cyclic bitset.
// Storing each bitset twice in a row makes every window contiguous; a row then costs an AND
// of three windows and a popcount, about W / 64 word operations.
//
// Tested: through both callers, forced on every board of tests/board_test.cpp and
// tests/board_shapes_test.cpp where their cost is small.
#pragma once

#include <vector>

#include "board/count/bit_windows.hpp"
#include "board/marks.hpp"
#include "board/residue.hpp"

namespace freecells {

// The bitsets every row reads, kept from case to case.
struct RowWindowsScratch {
  std::vector<uint64_t> free_columns;
  std::vector<uint64_t> free_diagonals;      // free residues mod W + 1, twice in a row
  std::vector<uint64_t> free_antidiagonals;  // free residues mod W - 1, twice in a row
};

class RowWindows {
 public:
  // Builds the bitsets every row reads: the free columns and the doubled free residues.
  // Cost O(W / 64 + K); memory O(W / 8) bytes.
  RowWindows(const Marks& marks, RowWindowsScratch& scratch)
      : scratch_(scratch), w_(marks.width), words_(words_for(marks.width)) {
    fill_ones(scratch.free_columns, w_);
    marks.columns.for_each([&](uint32_t x) { clear_bit(scratch.free_columns.data(), x); });
    build_free_residues(scratch.free_diagonals, marks.diagonals, w_ + 1, 2 * (w_ + 1));
    build_free_residues(scratch.free_antidiagonals, marks.antidiagonals, w_ - 1, 2 * (w_ - 1));
  }

  // The residues at x = 1 of row y.
  int64_t diagonal_start(int64_t y) const { return residue(2 - y, w_ + 1); }
  int64_t antidiagonal_start(int64_t y) const { return y % (w_ - 1); }

  // The cells of a row off the marked columns whose residues are both unmarked, given the
  // row's residues at x = 1. free_columns is zero past bit W, which trims the last word.
  int64_t free_in_row(int64_t diagonal_start, int64_t antidiagonal_start) const {
    return count_in_all(scratch_.free_columns, scratch_.free_diagonals, diagonal_start,
                        scratch_.free_antidiagonals, antidiagonal_start, words_);
  }

 private:
  const RowWindowsScratch& scratch_;
  int64_t w_;
  std::size_t words_;
};

}  // namespace freecells
