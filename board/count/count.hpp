// Counting the free cells of a marked board. The methods give identical counts and differ
// only in cost; the cost model (cost_model.cpp) picks the cheapest for each case.
//
// Notation: C, R are the marked columns and rows; D, A the marked residues
// (x - y + 1) mod (W+1) and (x + y - 1) mod (W-1). A cell is free when its column, row and
// both residues are unmarked.
//
// Tested: tests/board_test.cpp and tests/board_shapes_test.cpp force every method and way on
// the same boards against the cell reference and the line reference; fuzz/board_fuzz.cpp.
#pragma once

#include <cstdint>
#include <vector>

#include "board/count/cost_units.hpp"
#include "board/count/residue_counts.hpp"
#include "board/count/ways.hpp"
#include "board/marks.hpp"
#include "board/sets/membership.hpp"

namespace freecells {

// Storage reused from case to case so that repeated board sizes allocate nothing.
struct CountScratch {
  // row sweep
  std::vector<uint64_t> free_columns;
  std::vector<uint64_t> free_diagonals;
  std::vector<uint64_t> free_antidiagonals;
  // lines by windows: free residues along a column, repeated to its length
  std::vector<uint64_t> residue_base;
  std::vector<uint64_t> along_antidiagonals;
  std::vector<uint64_t> along_diagonals;
  std::vector<uint64_t> column_cells;
  // sparse sets
  std::vector<uint32_t> diagonals;      // D, ascending
  std::vector<uint32_t> antidiagonals;  // A, ascending
  Membership on_columns;
  Membership on_diagonals;
  Membership on_antidiagonals;
  StepTwoWalks diagonal_walks;
  StepTwoWalks antidiagonal_walks;
  // merges: C ascending, and q1 - r for r in D, ascending
  std::vector<uint32_t> column_numbers;
  std::vector<uint32_t> diagonals_reflected;
};

// Each method's estimated cost in the cost model's units (cost_model.cpp), kUnusable where a
// side is too long for it, and the sparse count's cheapest ways.
struct CountCosts {
  int64_t row_sweep = kUnusable;
  int64_t sparse_sets = kUnusable;
  SparseWays ways;
};
CountCosts estimate_costs(const Marks& marks);

// The number of cells of the board that no piece marks, by the cheapest method
// (count_free.cpp).
int64_t count_free(const Marks& marks, CountScratch& scratch);

// The count where no method is needed (count_free.cpp): no piece, a board one or two columns
// wide, or every row or every column marked. -1 for any other board, which the methods below
// count.
int64_t settled_count(const Marks& marks);

// The methods on their own, for boards that settled_count leaves to them (row_sweep.cpp,
// sparse.cpp with the ways of ways.hpp).
int64_t count_by_row_sweep(const Marks& marks, CountScratch& scratch);
int64_t count_by_sparse_sets(const Marks& marks, const SparseWays& ways, CountScratch& scratch);

// The sparse count's sums over marked lines by bitset windows (marked_lines.cpp): over the
// marked columns of |U in column x|, and over the marked rows of |U in row y, off C|.
int64_t marked_columns_by_windows(const Marks& marks, CountScratch& scratch);
int64_t marked_rows_by_windows(const Marks& marks, CountScratch& scratch);

}  // namespace freecells
