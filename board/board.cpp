#include "board/board.hpp"

namespace freecells {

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

int64_t Board::result(const CountPlan& plan) { return count_free(marks_, plan, scratch_) + 1; }

}  // namespace freecells
