// a mod m in [0, m) for m > 0, the ray residues of the board and of its counts.
//
// Tested: through the marking and the sparse count, on tall boards (the dividing path) and
// short ones, in tests/board_shapes_test.cpp.
#pragma once

#include <cstdint>

namespace freecells {

// For a in [-m, 3m). Pieces land at random, so whether a needs a correction is a coin toss:
// the corrections are masks, not branches. Each step adds m back where the subtraction went
// negative (a >> 63 is all ones then).
inline int64_t near_residue(int64_t a, int64_t m) {
  a += m & (a >> 63);
  a -= m;
  a += m & (a >> 63);
  a -= m;
  a += m & (a >> 63);
  return a;
}

// For any a; divides only outside [-m, 3m).
inline int64_t residue(int64_t a, int64_t m) {
  if (a >= -m && a < 3 * m) return near_residue(a, m);
  const int64_t r = a % m;
  return r < 0 ? r + m : r;
}

}  // namespace freecells
