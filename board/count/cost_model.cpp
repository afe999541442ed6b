// The cost model: estimates each method's work in rough machine steps and runs the cheapest.
// Its constants change only which method runs, never a count.
//
// Tested: every method is forced on the same boards by tests/board_test.cpp and
// tests/board_shapes_test.cpp; the choice itself through the product board in both.
#include <algorithm>

#include "board/count/count.hpp"

namespace freecells {

namespace {

// The row sweep keeps three bitsets of about W bits; above this width it is never chosen,
// which caps its memory at a few MB.
constexpr int64_t kSweepMaxWidth = int64_t{1} << 24;

// Relative cost of one hash-set look-up and of one binary search, against one bitset word.
constexpr int64_t kLookup = 4;
constexpr int64_t kSearch = 24;

int64_t sweep_cost(const Marks& m) {
  const int64_t free_rows = m.height - m.rows.size();
  return m.height * kLookup + free_rows * (m.width / 64 + 1) + m.width / 8;
}

// Fills in the cheaper way for columns and rows, and returns the sparse count's cost.
int64_t plan_sparse(const Marks& m, SparseWays& ways) {
  const int64_t d = m.diagonals.size(), a = m.antidiagonals.size();
  // Walks of more than one step (a column longer than the modulus) need binary searches.
  const int64_t through_d = d * (m.height > m.width + 1 ? kSearch : kLookup);
  const int64_t through_a = a * (m.height > m.width - 1 ? kSearch : kLookup);
  const int64_t column_cells = m.height * 2 * kLookup;
  const int64_t column = std::min({column_cells, through_d, through_a});
  ways.columns_cell_by_cell = column == column_cells;
  ways.columns_through_antidiagonals = through_a < through_d;

  const int64_t row_residues = (d + 2 * a) * 2 * kLookup;
  const int64_t row_cells = m.width * 3 * kLookup;
  ways.rows_cell_by_cell = row_cells < row_residues;

  const int64_t setup = (d + a) * kSearch;
  // A set size is at most 2^31 + 1 and a cost per member at most about 2^35 (24 per residue
  // of up to 2^31 values), so a product may pass 2^63: saturate at INT64_MAX / 4, which leaves
  // room to add the three terms.
  const auto product = [](int64_t count, int64_t each) {
    return count != 0 && each > INT64_MAX / 4 / count ? INT64_MAX / 4 : count * each;
  };
  return setup + product(m.columns.size(), column) +
         product(m.rows.size(), std::min(row_residues, row_cells));
}

}  // namespace

int64_t settled_count(const Marks& marks) {
  if (!marks.any_piece) return marks.cells();
  // On one column the piece's column is the whole board; on two columns the rays of
  // step -1 and +1 reach every other cell.
  if (marks.width <= 2) return 0;
  if (marks.rows.size() == marks.height || marks.columns.size() == marks.width) return 0;
  return -1;
}

int64_t count_free(const Marks& marks, CountScratch& scratch) {
  if (const int64_t settled = settled_count(marks); settled >= 0) return settled;
  SparseWays ways;
  const int64_t sparse = plan_sparse(marks, ways);
  if (marks.width <= kSweepMaxWidth && sweep_cost(marks) <= sparse) {
    return count_by_row_sweep(marks, scratch);
  }
  return count_by_sparse_sets(marks, ways, scratch);
}

}  // namespace freecells
