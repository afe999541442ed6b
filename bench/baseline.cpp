// The baseline: the rules taken literally, as a filter. scanf reads each number, the board
// holds one int per cell (W*H + 1 entries), every piece walks its column, row and rays cell
// by cell (tests/reference_board.hpp), and each result line is flushed.
#include <cstdio>

#include "tests/reference_board.hpp"

int main() {
  int w, h, k;
  while (std::scanf("%d %d %d", &w, &h, &k) == 3 && !(w == 0 && h == 0 && k == 0)) {
    freecells::reference::ReferenceBoard board(w, h);
    for (int j = 0; j < k; ++j) {
      int x, y;
      if (std::scanf("%d %d", &x, &y) != 2) return 1;
      board.mark(x, y);
    }
    std::printf("%lld\n", static_cast<long long>(board.result()));
    std::fflush(stdout);
  }
  return 0;
}
