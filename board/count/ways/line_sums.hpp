// The ways of the sparse count (sparse_count.hpp), one function each: the sum over the marked
// columns of |U in column x|, or over the marked rows of |U in row y, off C|. Each builds what
// only it needs first. The cost model's table (way_table.cpp) holds one row for each,
// with its cost and where it is usable; every way gives the same count.
//
// Tested: tests/board_test.cpp and tests/board_shapes_test.cpp run every usable way on every
// shape of the shape table, under its name, against the references; fuzz/board_fuzz.cpp.
#pragma once

#include <cstdint>

namespace freecells {

class SparseCount;

// by_windows.cpp: each line an AND of bitset windows and a popcount.
int64_t columns_by_windows(SparseCount& sparse);
int64_t rows_by_windows(SparseCount& sparse);

// lookups.cpp: each cell, or each residue met, looked up in the sets.
int64_t columns_cell_by_cell(SparseCount& sparse);
int64_t rows_cell_by_cell(SparseCount& sparse);
int64_t rows_by_residues(SparseCount& sparse);

// walks.cpp: for each residue of one set, a walk over the other.
int64_t columns_through_diagonals(SparseCount& sparse);
int64_t columns_through_antidiagonals(SparseCount& sparse);

// ranks.cpp: the walks over A of a column counted together, in monotone passes.
int64_t columns_through_ranks(SparseCount& sparse);
int64_t columns_through_windows(SparseCount& sparse);
// The widest window through windows counts on a W x H board (W >= 3), which the cost model
// prices.
int64_t widest_window(int64_t width, int64_t height);

// merges.cpp: the line's cells on D and A as ascending lists, merged.
int64_t columns_by_merges(SparseCount& sparse);
int64_t rows_by_merges(SparseCount& sparse);

// merged_laps.cpp: a column's full laps merged with A at once, as one list.
int64_t columns_by_merged_laps(SparseCount& sparse);
// The same laps as pairs of lap 0's cells and A under every lap's shift at once.
int64_t columns_by_shifted_laps(SparseCount& sparse);
// The same laps by a table of W - 1 bytes: for each residue, the laps that take it onto A.
int64_t columns_by_lap_counts(SparseCount& sparse);
// The widest board the lap counts' table is made for (a byte a residue: 8 MB), and its most
// bytes a member of D and A: so that its memory follows the pieces, never the board, and its
// making (W - 1 bytes cleared once a case) stays small beside a column's reads.
constexpr int64_t kLapCountsMaxWidth = int64_t{1} << 23;
constexpr int64_t kLapCountsBytesPerMember = 64;
// The laps of W + 1 rows it merges at once on a W x H board: the full laps, and the last one
// too where more than half full.
int64_t merged_laps(int64_t width, int64_t height);

}  // namespace freecells
