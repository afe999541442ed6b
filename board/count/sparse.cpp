// The sparse count with a pair of ways (ways.hpp): |U| less each marked line kind's part.
#include "board/count/sparse_count.hpp"

namespace freecells {

int64_t count_by_sparse_sets(const Marks& marks, const SparseWays& ways, CountScratch& scratch) {
  assert(usable(ways, BoardSizes::of(marks)));  // never rerouted to another way
  SparseCount count(marks, scratch);
  count.prepare();
  int64_t free = count.unmarked_residue_cells();
  free -= (count.*way_row(ways.columns).count)();
  free -= (count.*way_row(ways.rows).count)();
  return free;
}

}  // namespace freecells
