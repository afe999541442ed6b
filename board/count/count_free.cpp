// The entry points of the count: boards that need no method, and the cheapest method for the
// rest.
//
// Tested: tests/board_test.cpp (known results and every small placement, through the product
// board) and tests/board_shapes_test.cpp.
#include "board/count/cost/count_costs.hpp"
#include "board/count/count.hpp"

namespace freecells {

int64_t settled_count(const Marks& marks) {
  if (!marks.any_piece) return marks.cells();
  if (marks.every_cell_marked_by_any_piece()) return 0;
  if (marks.rows.size() == marks.height || marks.columns.size() == marks.width) return 0;
  return -1;
}

int64_t count_free(const Marks& marks, CountScratch& scratch) {
  if (const int64_t settled = settled_count(marks); settled >= 0) return settled;
  const CountCosts costs = estimate_costs(marks);
  if (costs.row_sweep <= costs.sparse_sets) return count_by_row_sweep(marks, scratch);
  return count_by_sparse_sets(marks, costs.ways, scratch);
}

}  // namespace freecells
