// What the pieces of one case have marked: columns, rows and the two ray residues.
//
// Tested: through the set board in tests/board_test.cpp and tests/board_shapes_test.cpp.
#pragma once

#include <cstdint>

#include "board/sets/mark_set.hpp"

namespace freecells {

struct Marks {
  int64_t width = 0;
  int64_t height = 0;
  bool any_piece = false;  // some piece stood on the board
  MarkSet columns;         // x - 1
  MarkSet rows;            // y - 1
  MarkSet diagonals;       // (x - y + 1) mod (W + 1): rays of step W + 1
  MarkSet antidiagonals;   // (x + y - 1) mod (W - 1): rays of step W - 1

  // On a board one or two columns wide any piece marks every cell: on one column its column
  // is the board, on two the rays of step -1 and +1 reach every other cell. Such boards keep
  // no sets (W - 1 is no modulus for W = 1); settled_count counts them.
  bool every_cell_marked_by_any_piece() const { return width <= 2; }

  // Readies the sets for reading (MarkSet::settle).
  void settle() {
    for (MarkSet* set : {&columns, &rows, &diagonals, &antidiagonals}) set->settle();
  }

  // Cells on the board: max(W*H, 0). |W*H| <= 2^62, so the product cannot overflow.
  int64_t cells() const { return width * height > 0 ? width * height : 0; }
};

}  // namespace freecells
