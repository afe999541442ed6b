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

#include "board/count/residue_counts.hpp"
#include "board/marks.hpp"
#include "board/sets/membership.hpp"

namespace freecells {

// How the sparse count treats each marked column and each marked row. Each has two ways;
// every way gives the same count. The cost model picks one.
struct SparseWays {
  bool columns_cell_by_cell = false;           // walk the column's H cells, or count by residue
  bool columns_through_antidiagonals = false;  // by residue: enumerate A (else D)
  bool rows_cell_by_cell = false;              // walk the row's W cells, or count by residue
};

// Storage reused from case to case so that repeated board sizes allocate nothing.
struct CountScratch {
  // row sweep
  std::vector<uint64_t> free_columns;
  std::vector<uint64_t> free_diagonals;
  std::vector<uint64_t> free_antidiagonals;
  // marked lines: free residues along a column, repeated to its length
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
};

// Each method's estimated cost in rough machine steps (cost_model.cpp), kUnusable where a
// side is too long for it, and the sparse count's cheaper ways.
constexpr int64_t kUnusable = INT64_MAX;
struct CountCosts {
  int64_t row_sweep = kUnusable;
  int64_t marked_lines = kUnusable;
  int64_t sparse_sets = kUnusable;
  SparseWays ways;
};
CountCosts estimate_costs(const Marks& marks);

// The number of cells of the board that no piece marks, by the cheapest method.
int64_t count_free(const Marks& marks, CountScratch& scratch);

// The count where no method is needed: no piece, W <= 2, or every row or every column
// marked. -1 for any other board, which the methods below count.
int64_t settled_count(const Marks& marks);

// The methods on their own, for boards that settled_count leaves to them.
int64_t count_by_row_sweep(const Marks& marks, CountScratch& scratch);
int64_t count_by_sparse_sets(const Marks& marks, const SparseWays& ways, CountScratch& scratch);
// Marked lines: the sparse count's |U| in closed form, then each marked column and row counted
// with bitset windows. Needs W and H of at most kLinesMaxSide.
constexpr int64_t kLinesMaxSide = int64_t{1} << 24;
int64_t count_by_marked_lines(const Marks& marks, CountScratch& scratch);

// |U|: the cells whose two residues are unmarked (sparse.cpp).
int64_t count_residue_free_cells(const Marks& marks, CountScratch& scratch);

}  // namespace freecells
