// Row sweep: for every unmarked row y, the free cells are the unmarked columns x whose two
// residues (x - y + 1) mod (W+1) and (x + y - 1) mod (W-1) are unmarked as well.
//
// Each row is an AND of three bitset windows and a popcount (row_windows.hpp), about W / 64
// word operations. Cost O(H + free rows * W / 64), memory O(W / 8) bytes.
//
// Tested: forced on every board where its cost is small, in tests/board_test.cpp and
// tests/board_shapes_test.cpp (widths around multiples of 64, one to three rows).
#include <algorithm>
#include <cassert>

#include "board/count/count.hpp"
#include "board/count/count_scratch.hpp"
#include "board/count/row_windows.hpp"

namespace freecells {

// Kept out of line: inlined into the case loop, its word loop compiles to slower code.
[[gnu::noinline]] int64_t count_by_row_sweep(const Marks& marks, CountScratch& scratch,
                                             const LineShare& share) {
  const int64_t w = marks.width;
  assert(settled_count(marks) < 0);  // some row is free, and the board has residue sets
  // The share's rows, within 1..H: y - 1 in [rows_from, rows_to), compared unsigned, since a
  // share may start anywhere up to 2^64 - 1 and H < 2^31.
  const auto height = static_cast<uint64_t>(marks.height);
  if (share.rows_from >= std::min(share.rows_to, height)) return 0;
  const auto first = static_cast<int64_t>(share.rows_from) + 1;
  const auto last = static_cast<int64_t>(std::min(share.rows_to, height));
  const RowWindows rows(marks, scratch.row_windows);
  int64_t free = 0;
  // Both residues at x = 1 move by one per row: tracked here without a division a row.
  int64_t diagonal_start = rows.diagonal_start(first);
  int64_t antidiagonal_start = rows.antidiagonal_start(first);
  for (int64_t y = first; y <= last; ++y) {
    if (!marks.rows.contains(static_cast<uint32_t>(y - 1))) {
      free += rows.free_in_row(diagonal_start, antidiagonal_start);
    }
    diagonal_start = diagonal_start == 0 ? w : diagonal_start - 1;
    antidiagonal_start = antidiagonal_start + 1 == w - 1 ? 0 : antidiagonal_start + 1;
  }
  return free;
}

}  // namespace freecells
