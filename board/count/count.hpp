// Counting the free cells of a marked board. The methods give identical counts and differ
// only in cost; the cost model (cost/cost_model.cpp) picks the cheapest for each case.
//
// The rooms: ways/ holds the sparse count and its ways, one file per family; kernels/ the
// loops with vector copies (merges, sums of ranks, the word loop); cost/ the cost model and
// its table of ways. The row sweep (row_sweep.cpp) and the bitset windows it shares with the
// ways by windows (row_windows.hpp, bit_windows.hpp) stand here.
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

#include "board/count/cost/cost_units.hpp"
#include "board/count/cost/way_table.hpp"
#include "board/count/row_windows.hpp"
#include "board/count/ways/sparse_scratch.hpp"
#include "board/marks.hpp"

namespace freecells {

// Storage reused from case to case so that repeated board sizes allocate nothing: each
// method's own, declared beside its code.
struct CountScratch {
  RowWindowsScratch row_windows;        // row_windows.hpp: the row sweep, rows by windows
  ColumnWindowsScratch column_windows;  // ways/sparse_scratch.hpp: columns by windows
  SparseScratch sparse;                 // ways/sparse_scratch.hpp: the sparse count's ways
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
// ways/sparse_count.cpp with the ways of cost/way_table.hpp).
int64_t count_by_row_sweep(const Marks& marks, CountScratch& scratch);
int64_t count_by_sparse_sets(const Marks& marks, const SparseWays& ways, CountScratch& scratch);

}  // namespace freecells
