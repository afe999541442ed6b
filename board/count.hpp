// Counting the free cells of a marked board. The methods give identical counts; they differ
// in cost, and `count_free` picks the cheaper one for each case.
#pragma once

#include <cstdint>
#include <vector>

#include "board/marks.hpp"

namespace freecells {

enum class CountMethod {
  automatic,  // the cost model decides
  row_sweep,  // bitsets over the free rows: O(free rows * W / 64)
};

// Storage reused from case to case so that repeated board sizes allocate nothing.
struct CountScratch {
  std::vector<uint64_t> free_columns;
  std::vector<uint64_t> free_diagonals;
  std::vector<uint64_t> free_antidiagonals;
};

// The number of cells of the board that no piece marks.
int64_t count_free(const Marks& marks, CountMethod method, CountScratch& scratch);

// The row sweep on its own; requires W >= 3 and at least one piece.
int64_t count_by_row_sweep(const Marks& marks, CountScratch& scratch);

}  // namespace freecells
