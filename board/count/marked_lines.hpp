// The windows ways of the sparse count (marked_lines.cpp): the sum over the marked columns
// of |U in column x|, and over the marked rows of |U in row y, off C|, by bitset windows.
// Internal to board/count.
#pragma once

#include <cstdint>
#include <vector>

#include "board/count/row_windows.hpp"
#include "board/marks.hpp"

namespace freecells {

// The free residues along a column, repeated to its length, kept from case to case.
struct ColumnWindowsScratch {
  std::vector<uint64_t> residue_base;
  std::vector<uint64_t> along_antidiagonals;
  std::vector<uint64_t> along_diagonals;
  std::vector<uint64_t> column_cells;
};

int64_t marked_columns_by_windows(const Marks& marks, ColumnWindowsScratch& scratch);
int64_t marked_rows_by_windows(const Marks& marks, RowWindowsScratch& scratch);

}  // namespace freecells
