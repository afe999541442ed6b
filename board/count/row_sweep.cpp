// Row sweep: for every unmarked row y, the free cells are the unmarked columns x whose two
// residues (x - y + 1) mod (W+1) and (x + y - 1) mod (W-1) are unmarked as well.
//
// Along a row, x = 1..W walks both residues upwards one by one, so each residue set seen
// from row y is a W-bit window of a cyclic bitset. Storing each bitset twice in a row makes
// every window contiguous; a row then costs an AND of three windows and a popcount,
// about W / 64 word operations. Cost O(H + free rows * W / 64), memory O(W / 8) bytes.
//
// Tested: forced on every board where its cost is small, in tests/board_test.cpp and
// tests/board_shapes_test.cpp (widths around multiples of 64, one to three rows).
#include "board/count/bit_windows.hpp"
#include "board/count/count.hpp"

namespace freecells {

// Kept out of line: inlined into the case loop, its word loop compiles to slower code.
[[gnu::noinline]] int64_t count_by_row_sweep(const Marks& marks, CountScratch& scratch) {
  const int64_t w = marks.width;
  const int64_t h = marks.height;
  if (marks.rows.size() == h) return 0;
  fill_ones(scratch.free_columns, w);
  marks.columns.for_each([&](uint32_t x) { clear_bit(scratch.free_columns, x); });
  build_free_residues(scratch.free_diagonals, marks.diagonals, w + 1, 2 * (w + 1));
  build_free_residues(scratch.free_antidiagonals, marks.antidiagonals, w - 1, 2 * (w - 1));

  const std::size_t row_words = words_for(w);
  int64_t free = 0;
  // At x = 1 the residues are (2 - y) mod (W+1) and y mod (W-1); both move by one per row.
  int64_t diagonal_start = 1;
  int64_t antidiagonal_start = 1 % (w - 1);
  for (int64_t y = 1; y <= h; ++y) {
    if (!marks.rows.contains(static_cast<uint32_t>(y - 1))) {
      // free_columns is zero past bit W, which trims the last word of the row.
      free += count_in_all(scratch.free_columns, scratch.free_diagonals, diagonal_start,
                           scratch.free_antidiagonals, antidiagonal_start, row_words);
    }
    diagonal_start = diagonal_start == 0 ? w : diagonal_start - 1;
    antidiagonal_start = antidiagonal_start + 1 == w - 1 ? 0 : antidiagonal_start + 1;
  }
  return free;
}

}  // namespace freecells
