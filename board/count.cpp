#include "board/count.hpp"

namespace freecells {

int64_t count_free(const Marks& marks, CountMethod method, CountScratch& scratch) {
  if (!marks.any_piece) return marks.cells();
  // On one column the piece's column is the whole board; on two columns the rays of
  // step -1 and +1 reach every other cell.
  if (marks.width <= 2) return 0;
  (void)method;
  return count_by_row_sweep(marks, scratch);
}

}  // namespace freecells
