// Counting the free cells of a marked board. The methods give identical counts and differ
// only in cost; the cost model (cost/cost_model.cpp) picks the cheapest for each case.
//
// The rooms: ways/ holds the sparse count, its ways, one file per family, and their table;
// kernels/ the loops with vector copies, in two rooms: merges/ (the sorted merges and the lap
// pairs) and sums/ (the sums of ranks and the word loop); cost/ the cost model and its
// estimates (count_costs.hpp). The row sweep (row_sweep.cpp) and the bitset windows
// it shares with the ways by windows (row_windows.hpp, bit_windows.hpp) stand here, beside the
// storage every method reuses (count_scratch.hpp).
//
// Notation: C, R are the marked columns and rows; D, A the marked residues
// (x - y + 1) mod (W+1) and (x + y - 1) mod (W-1). A cell is free when its column, row and
// both residues are unmarked.
//
// Tested: tests/board_test.cpp and tests/board_shapes_test.cpp force every method and way on
// the same boards against the cell reference and the line reference; fuzz/board_fuzz.cpp.
#pragma once

#include <cstdint>

#include "board/marks.hpp"

namespace freecells {

// The storage the methods reuse from case to case (count_scratch.hpp).
struct CountScratch;
// The ways the sparse count takes (ways/way_table.hpp).
struct SparseWays;

// The number of cells of the board that no piece marks, by the cheapest method
// (count_free.cpp).
int64_t count_free(const Marks& marks, CountScratch& scratch);

// The count where no method is needed (count_free.cpp): no piece, a board one or two columns
// wide, or every row or every column marked. -1 for any other board, which the methods below
// count.
int64_t settled_count(const Marks& marks);

// What a method counts: the whole board by default, or one part's share of it, for a case
// counted in parts (parts.hpp). The row sweep takes the free cells of the unmarked rows y in
// [rows_from + 1, rows_to + 1); the sparse count takes |U| where unmarked_cells is set, less
// the parts of the marked columns x with x - 1 in [columns_from, columns_to) and of the
// marked rows y with y - 1 in [rows_from, rows_to).
struct LineShare {
  uint64_t columns_from = 0, columns_to = UINT64_MAX;
  uint64_t rows_from = 0, rows_to = UINT64_MAX;
  bool unmarked_cells = true;
};

// The methods on their own, for boards that settled_count leaves to them (row_sweep.cpp,
// ways/sparse_count.cpp with the ways of ways/way_table.hpp).
int64_t count_by_row_sweep(const Marks& marks, CountScratch& scratch, const LineShare& share = {});
int64_t count_by_sparse_sets(const Marks& marks, const SparseWays& ways, CountScratch& scratch,
                             const LineShare& share = {});

}  // namespace freecells
