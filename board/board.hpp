// The board of one case: W columns, H rows, cells numbered row-major from 1 to W*H.
//
// A piece at (x, y) marks its cell, its column, its row and four rays walked through the
// cell numbering with steps -(W+1), +(W+1), -(W-1), +(W-1) until the number leaves 1..W*H.
// The result is the number of cells no piece marks, plus one.
//
// The board never stores cells. A ray of step W+1 from cell n marks exactly the cells
// m == n (mod W+1), and one of step W-1 exactly those with m == n (mod W-1); with
// m = (y-1)*W + x these residues are (x - y + 1) mod (W+1) and (x + y - 1) mod (W-1).
// So a board is four sets of marked values: columns, rows, and the two residues.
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

namespace freecells {

class Board {
 public:
  // Starts a new case: a board of `width` columns and `height` rows, every cell free.
  void reset(int32_t width, int32_t height);

  // Marks the piece at column x, row y. A position off the board marks nothing.
  void mark(int32_t x, int32_t y) {
    if (x < 1 || x > marks_.width || y < 1 || y > marks_.height) return;  // off the board
    marks_.any_piece = true;
    const int64_t w = marks_.width;
    if (w <= 2) return;  // every cell is marked already (see count_free)
    marks_.columns.insert(static_cast<uint32_t>(x - 1));
    marks_.rows.insert(static_cast<uint32_t>(y - 1));
    // x - y + 1 lies in [2 - H, W] and x + y - 1 in [1, W + H - 1]: no overflow in 64 bits.
    marks_.diagonals.insert(static_cast<uint32_t>(residue(int64_t{x} - y + 1, w + 1)));
    marks_.antidiagonals.insert(static_cast<uint32_t>(residue(int64_t{x} + y - 1, w - 1)));
  }

  // The number of free cells plus one. `plan` may force a counting method (for tests).
  int64_t result(const CountPlan& plan = {});

 private:
  // a mod m in [0, m), for m > 0; divides only when a lies outside [-m, 3m), which takes a
  // board much taller than wide.
  static int64_t residue(int64_t a, int64_t m) {
    if (a < 0) a += m;
    if (a >= m) a -= m;
    if (a >= m) a -= m;
    if (a >= 0 && a < m) return a;
    const int64_t r = a % m;
    return r < 0 ? r + m : r;
  }

  Marks marks_;
  CountScratch scratch_;
};

}  // namespace freecells
