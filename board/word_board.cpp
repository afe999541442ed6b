#include "board/word_board.hpp"

namespace freecells {

namespace {

// Bits start, start + step, start + 2 step, ... below 64, and the same going down.
uint64_t every_step(int64_t start, int64_t step) {
  uint64_t bits = 0;
  for (int64_t i = start; i < 64; i += step) bits |= uint64_t{1} << i;
  for (int64_t i = start - step; i >= 0; i -= step) bits |= uint64_t{1} << i;
  return bits;
}

}  // namespace

WordBoard::Reach WordBoard::reach_for_width(int64_t width) {
  // Cell index i = (y - 1) W + (x - 1). Bits past the board are cleared by the count.
  Reach reach{};
  const uint64_t row = width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
  for (int64_t i = 0; i < kMaxCells; ++i) {
    const int64_t column = i % width, first_of_row = i - column;
    reach[static_cast<std::size_t>(i)] = every_step(column, width) | (row << first_of_row) |
                                         every_step(i, width + 1) | every_step(i, width - 1);
  }
  return reach;
}

const WordBoard::Reach* WordBoard::first_reach(int32_t width) {
  auto& reach = reach_by_width_[static_cast<std::size_t>(width)];
  reach = std::make_unique<Reach>(reach_for_width(width));
  return reach.get();
}

}  // namespace freecells
