// The board (board.hpp): its reset, and the deal's fingerprint, which the count's parts keep.
#include "board/board.hpp"

#include "board/count/parts.hpp"

namespace freecells {

void Board::reset(int32_t width, int32_t height) {
  one_word_ = WordBoard::fits(width, height);
  if (one_word_) {
    columns_ = static_cast<uint64_t>(width);  // W >= 3 and H >= 1 on a one-word board
    rows_ = static_cast<uint64_t>(height);
    return word_.reset(width, height);  // the sets keep their old members
  }
  columns_ = width > 0 ? static_cast<uint64_t>(width) : 0;
  rows_ = height > 0 ? static_cast<uint64_t>(height) : 0;
  sets_.reset(width, height);
}

uint64_t Board::deal_fingerprint() { return freecells::deal_fingerprint(); }

}  // namespace freecells
