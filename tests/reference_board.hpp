// The rules of the board, literally and slowly: one entry per cell (W*H + 1 of them), and
// every piece marks its cell, walks its column and its row, and walks each of its four rays
// step by step through the cell numbering until the number leaves 1..W*H.
//
// Three guards keep the walk sound where the plain rules would not be: a ray of step 0
// (W = 1) ends at once, a position off the board marks nothing, and all arithmetic is 64-bit.
// Cost: O(W*H) memory, O(W + H + W*H / (W - 1)) per piece. Only for small boards.
#pragma once

#include <cstdint>
#include <vector>

namespace freecells::reference {

class ReferenceBoard {
 public:
  ReferenceBoard(int64_t width, int64_t height)
      : w_(width),
        h_(height),
        cells_(width * height > 0 ? width * height : 0),
        entries_(static_cast<std::size_t>(cells_ + 1), 0) {}

  void mark(int64_t x, int64_t y) {
    if (x < 1 || x > w_ || y < 1 || y > h_) return;
    const int64_t n = (y - 1) * w_ + x;
    set(n);
    for (int64_t r = 1; r <= h_; ++r) set((r - 1) * w_ + x);
    for (int64_t i = 1; i <= w_; ++i) set((y - 1) * w_ + i);
    for (const int64_t step : {-(w_ + 1), w_ + 1, -(w_ - 1), w_ - 1}) {
      if (step == 0) continue;
      for (int64_t p = n + step; p >= 1 && p <= cells_; p += step) set(p);
    }
  }

  int64_t result() const {
    int64_t free = 0;
    for (int64_t n = 1; n <= cells_; ++n) free += entries_[static_cast<std::size_t>(n)] == 0;
    return free + 1;
  }

 private:
  void set(int64_t n) { entries_[static_cast<std::size_t>(n)] = 1; }

  int64_t w_;
  int64_t h_;
  int64_t cells_;
  std::vector<int> entries_;
};

}  // namespace freecells::reference
