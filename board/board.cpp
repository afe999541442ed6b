// The board (board.hpp): its reset, and the deal's fingerprint, which the count's parts keep.
#include "board/board.hpp"

#include "board/count/parts.hpp"

namespace freecells {

void Board::reset(int32_t width, int32_t height) {
  columns_ = width > 0 ? static_cast<uint64_t>(width) : 0;
  rows_ = height > 0 ? static_cast<uint64_t>(height) : 0;
  one_word_ = WordBoard::fits(width, height);
  if (one_word_) return word_.reset(width, height);  // the sets keep their old members
  sets_.reset(width, height);
}

uint64_t Board::deal_fingerprint() { return freecells::deal_fingerprint(); }

}  // namespace freecells
