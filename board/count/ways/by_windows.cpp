// The ways by windows: the sum over x in C of |U in column x|, and over y in R of
// |U in row y, off C|, each line an AND of bitset windows and a popcount.
//
// A marked row is counted as the row sweep counts a free row (row_windows.hpp). Down column
// x, y = 1..H walks the antidiagonal residue upwards from x mod (W-1), and the diagonal
// residue downwards from x, so its negation -(x - y + 1) mod (W+1) walks upwards from
// (W+1) - x. A column thus reads windows of two bitsets of W + H bits that repeat the free
// antidiagonal residues and the free negated diagonal residues with their periods.
//
// Cost |C| H / 64 word operations for the columns and |R| W / 64 for the rows, plus
// O((W + H) / 64) to build the bitsets; memory O(W + H) bits. Usable where the lines are at
// most kWindowsMaxSide cells long (cost/cost_units.hpp); the cheapest way where lines are
// short against the residue sets.
//
// Tested: forced on every board of tests/board_test.cpp and tests/board_shapes_test.cpp with
// sides up to kWindowsMaxSide where its cost is small; fuzz/board_fuzz.cpp.
#include "board/count/bit_windows.hpp"
#include "board/count/row_windows.hpp"
#include "board/count/ways/line_sums.hpp"
#include "board/count/ways/sparse_count.hpp"

namespace freecells {

namespace {

// Bits [0, length) repeating the free residues mod `modulus` (negated when asked).
void build_along(std::vector<uint64_t>& out, std::vector<uint64_t>& base, const MarkSet& marked,
                 int64_t modulus, int64_t length, bool negated) {
  build_free_residues(base, marked, modulus, modulus + 128, negated);
  extend_periodically(out, base, modulus, length);
}

}  // namespace

int64_t rows_by_windows(SparseCount& sparse) {
  const Marks& marks = sparse.marks;
  const RowWindows rows(marks, sparse.scratch.row_windows);
  return sparse.sum_over_rows([&](int64_t y) {
    return rows.free_in_row(rows.diagonal_start(y), rows.antidiagonal_start(y));
  });
}

int64_t columns_by_windows(SparseCount& sparse) {
  const Marks& marks = sparse.marks;
  ColumnWindowsScratch& scratch = sparse.scratch.column_windows;
  const int64_t w = marks.width, h = marks.height, q1 = w + 1, q2 = w - 1;
  // Windows start below the period and run H bits.
  build_along(scratch.along_antidiagonals, scratch.residue_base, marks.antidiagonals, q2, q2 + h,
              false);
  build_along(scratch.along_diagonals, scratch.residue_base, marks.diagonals, q1, q1 + h, true);
  fill_ones(scratch.column_cells, h);  // zero past bit H, which trims a column's last word
  return sparse.sum_over_columns([&](int64_t x) {
    return count_in_all(scratch.column_cells, scratch.along_antidiagonals, x % q2,
                        scratch.along_diagonals, q1 - x, words_for(h));
  });
}

}  // namespace freecells
