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
// of at most 64 cells is instead one word of cells (word_board.hpp), which is faster.
//
// Limits: any 32-bit W and H. A board has max(W*H, 0) cells, W*H computed exactly in 64 bits;
// positions off the board mark nothing; for W = 1 the rays of step 0 end at once.
//
// Costs: reset O(1) amortised, mark O(1) expected; result takes the cheaper of a row sweep,
// O(H + free rows * W / 64), and a count over the marked sets whose cost does not depend on
// W or H (worst case O(K^2 log K)), see count.hpp. Memory O(min(W + H, K)) words.
#pragma once

#include <cstdint>

#include "board/count.hpp"
#include "board/marks.hpp"
#include "board/residue.hpp"
#include "board/word_board.hpp"

namespace freecells {

class Board {
 public:
  // Starts a new case: a board of `width` columns and `height` rows, every cell free.
  // `plan` may force a counting method over the four sets (for tests); by default a board
  // of at most 64 cells is one word and any other gets the cheapest method.
  void reset(int32_t width, int32_t height, const CountPlan& plan = {});

  // Marks the piece at column x, row y. A position off the board marks nothing.
  void mark(int32_t x, int32_t y) {
    // x - 1 and y - 1 as unsigned: one comparison each covers both ends of the board.
    // (Subtracting in int would overflow for x = -2147483648.)
    const uint64_t column = static_cast<uint32_t>(x) - 1u, row = static_cast<uint32_t>(y) - 1u;
    if (column >= columns_ || row >= rows_) return;  // off the board
    if (one_word_) return word_.mark(column, row);
    if (direct_.columns == nullptr) [[unlikely]] {
      return mark_through_sets(x, y);
    }
    // All four sets are bitsets and the board is not much taller than wide, so both ray
    // residues lie within [-m, 3m) of their moduli (see mark_through_sets).
    const int64_t w = marks_.width;
    set_bit(direct_.columns, column);
    set_bit(direct_.rows, row);
    set_bit(direct_.diagonals, static_cast<uint64_t>(near_residue(int64_t{x} - y + 1, w + 1)));
    set_bit(direct_.antidiagonals, static_cast<uint64_t>(near_residue(int64_t{x} + y - 1, w - 1)));
  }

  // The number of free cells plus one.
  int64_t result();

 private:
  // The first piece of a case on the sets, every piece on a board too small for sets
  // (W <= 2), and every piece while some set is still hashed.
  [[gnu::noinline]] void mark_through_sets(int32_t x, int32_t y);

  static void set_bit(uint64_t* words, uint64_t v) { words[v >> 6] |= uint64_t{1} << (v & 63); }

  // The words of the four sets once a piece has stood on the board, if all four are bitsets
  // and every ray residue lies within [-m, 3m) of its modulus m; all null otherwise.
  struct DirectWords {
    uint64_t* columns = nullptr;
    uint64_t* rows = nullptr;
    uint64_t* diagonals = nullptr;
    uint64_t* antidiagonals = nullptr;
  };

  uint64_t columns_ = 0;   // max(W, 0)
  uint64_t rows_ = 0;      // max(H, 0)
  bool one_word_ = false;  // this case is on word_, not on the sets
  WordBoard word_;
  Marks marks_;
  DirectWords direct_;
  CountPlan plan_;
  CountScratch scratch_;
};

}  // namespace freecells
