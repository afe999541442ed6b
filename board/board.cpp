#include "board/board.hpp"

namespace freecells {

namespace {

// a mod m in [0, m), for m > 0; divides only when a is far from [0, m).
int64_t residue(int64_t a, int64_t m) {
  if (a >= 0 && a < m) return a;
  const int64_t r = a % m;
  return r < 0 ? r + m : r;
}

}  // namespace

void Board::reset(int32_t width, int32_t height) {
  marks_.width = width;
  marks_.height = height;
  marks_.any_piece = false;
  // Sets are only used for W >= 3 and H >= 1; otherwise they stay empty.
  const bool sized = width >= 3 && height >= 1;
  marks_.columns.reset(sized ? static_cast<uint32_t>(width) : 0);
  marks_.rows.reset(sized ? static_cast<uint32_t>(height) : 0);
  marks_.diagonals.reset(sized ? static_cast<uint32_t>(width) + 1 : 0);
  marks_.antidiagonals.reset(sized ? static_cast<uint32_t>(width) - 1 : 0);
}

void Board::mark(int32_t x, int32_t y) {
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

int64_t Board::result(const CountPlan& plan) { return count_free(marks_, plan, scratch_) + 1; }

}  // namespace freecells
