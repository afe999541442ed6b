// The board of one case: W columns, H rows, cells numbered row-major from 1 to W*H.
//
// A piece at (x, y) marks its cell, its column, its row and four rays walked through the
// cell numbering with steps -(W+1), +(W+1), -(W-1), +(W-1) until the number leaves 1..W*H.
// The result is the number of cells no piece marks, plus one.
//
// The board never stores cells. A ray of step W+1 from cell n marks exactly the cells
// m == n (mod W+1), and one of step W-1 exactly those with m == n (mod W-1); with
// m = (y-1)*W + x these residues are (x - y + 1) mod (W+1) and (x + y - 1) mod (W-1).
// So a board is four sets of marked values: columns, rows, and the two residues. A board
// of at most 64 cells is instead one word of cells (word_board.hpp), which is faster; any
// other is a SetBoard (set_board.hpp).
//
// Limits: any 32-bit W and H. A board has max(W*H, 0) cells, W*H computed exactly in 64 bits;
// positions off the board mark nothing; for W = 1 the rays of step 0 end at once.
//
// Costs: reset clears what the previous case touched (sets/mark_set.hpp), mark O(1) expected;
// result takes the cheapest method of count.hpp, none of which grows with W*H (worst case
// O(K^2 log K)). Memory O(min(W + H, K)) words.
//
// Tested: tests/board_test.cpp (known results, every small placement against the reference
// simulation), tests/board_shapes_test.cpp (every shape the counting branches on, and giant
// sides against a second reference), tests/adversarial_test.cpp (the optimised program).
#pragma once

#include <cstdint>

#include "board/set_board.hpp"
#include "board/word_board.hpp"

namespace freecells {

class Board {
 public:
  // Starts a new case: a board of `width` columns and `height` rows, every cell free.
  void reset(int32_t width, int32_t height);

  // A hint after reset: the case's K, the pieces that follow. Large boards size their sets'
  // tables for them once, rather than growing them as the pieces come.
  void expect(int32_t pieces) {
    if (!one_word_) sets_.expect(pieces);
  }

  // Marks the piece at column x, row y. A position off the board marks nothing.
  void mark(int32_t x, int32_t y) {
    // x - 1 and y - 1 as unsigned: one comparison each covers both ends of the board.
    // (Subtracting in int would overflow for x = -2147483648.)
    const uint64_t column = static_cast<uint32_t>(x) - 1u, row = static_cast<uint32_t>(y) - 1u;
    if (column >= columns_ || row >= rows_) return;  // off the board
    if (one_word_) return word_.mark(column, row);
    sets_.mark(x, y);
  }

  // The number of free cells plus one.
  int64_t result() { return (one_word_ ? word_.free_cells() : sets_.free_cells()) + 1; }

  // The count's estimated cost, in the cost model's units at the reference prices, the same on
  // every processor: what a plan that deals cases over processes weighs them by. A one-word
  // board costs 0.
  int64_t reference_cost() { return one_word_ ? 0 : sets_.reference_cost(); }

  // Part `part` of `parts` of the result, 0 <= part < parts (count/parts.hpp): the parts add
  // up to result() on any processor. A one-word board goes whole to part 0.
  int64_t result_part(int64_t part, int64_t parts) {
    if (one_word_) return part == 0 ? result() : 0;
    return sets_.free_cells_part(part, parts) + (part == 0);
  }

  // What result_part's deal rests on, as one number (count/parts.hpp): parts of builds whose
  // fingerprints differ need not add up; equal fingerprints deal alike.
  static uint64_t deal_fingerprint();

 private:
  uint64_t columns_ = 0;   // max(W, 0)
  uint64_t rows_ = 0;      // max(H, 0)
  bool one_word_ = false;  // this case is on word_, not on sets_
  WordBoard word_;
  SetBoard sets_;
};

}  // namespace freecells
