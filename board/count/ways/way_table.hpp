// The ways of the sparse count (sparse_count.hpp), one row of a table each
// (way_table.cpp): its name, whether it can run on a board, its cost, and the function that
// counts (line_sums.hpp; each row names the file of its way). The sparse count takes
// free = |U| - (the marked columns' part) - (the marked rows' part); a column way counts the
// first, a row way the second, and every way gives the same count.
//
// The cost model (cost/cost_model.cpp) takes, for each line kind, the first of the cheapest
// usable rows, so a table's order is its tie order. The tests (tests/board_cases.hpp) build their
// plans from the usable rows of the same tables; adding a way is adding a row.
//
// Tested: tests/board_shapes_test.cpp and tests/board_test.cpp run every usable way on every
// shape of the shape table under its name, against the references; fuzz/board_fuzz.cpp.
#pragma once

#include <cstdint>
#include <span>

#include "board/count/cost/cost_units.hpp"
#include "board/marks.hpp"

namespace freecells {

enum class ColumnWay {
  by_windows,
  cell_by_cell,
  by_merges,
  by_merged_laps,
  by_shifted_laps,
  by_lap_counts,
  through_diagonals,
  through_ranks,
  through_windows,
  through_antidiagonals
};
enum class RowWay { by_windows, cell_by_cell, by_merges, by_residues };

struct SparseWays {
  ColumnWay columns = ColumnWay::through_diagonals;
  RowWay rows = RowWay::by_residues;
};

// What the ways' costs depend on: the sides, the sizes of the four sets, and the prices of the
// copies that would count (this processor's unless a plan asks for others).
struct BoardSizes {
  int64_t width, height, columns, rows, diagonals, antidiagonals;
  Prices prices = Prices::of_this_processor();
  static BoardSizes of(const Marks& marks, const Prices& prices = Prices::of_this_processor());
};

class SparseCount;

template <class Way>
struct WayRow {
  Way way;
  const char* name;
  bool (*usable)(const BoardSizes&);
  int64_t (*setup)(const BoardSizes&);     // once a case, in the cost model's units
  int64_t (*per_line)(const BoardSizes&);  // for each marked line
  int64_t (*count)(SparseCount&);          // the sum over the marked lines
};

std::span<const WayRow<ColumnWay>> column_ways();
std::span<const WayRow<RowWay>> row_ways();

// The row of a way (every way has one: tests/ways_test.cpp).
const WayRow<ColumnWay>& way_row(ColumnWay way);
const WayRow<RowWay>& way_row(RowWay way);

// Whether both ways of a pair can run on a board.
inline bool usable(const SparseWays& ways, const BoardSizes& sizes) {
  return way_row(ways.columns).usable(sizes) && way_row(ways.rows).usable(sizes);
}

// The first of the cheapest usable rows of a table (every table has a row usable on any board),
// by the cost per line alone: a way's set-up is paid once a case, and the cost model adds it to
// the sparse count's cost afterwards (cost/cost_model.cpp) but does not weigh it here, so a way
// with a cheap line and a dear set-up (the ways by windows) can win where another would be
// cheaper in all.
template <class Way>
const WayRow<Way>& cheapest(std::span<const WayRow<Way>> table, const BoardSizes& sizes) {
  const WayRow<Way>* best = nullptr;
  int64_t best_cost = 0;
  for (const WayRow<Way>& row : table) {
    if (!row.usable(sizes)) continue;
    const int64_t cost = row.per_line(sizes);
    if (best == nullptr || cost < best_cost) best = &row, best_cost = cost;
  }
  return *best;
}

}  // namespace freecells
