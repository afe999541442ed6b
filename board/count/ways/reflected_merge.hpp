// The merge that the column ways by merges share (merges.cpp): a column's cells on D, read as
// ascending antidiagonal residues, against a sorted list of antidiagonal residues. Internal to
// board/count/ways.
#pragma once

#include <cstdint>
#include <span>

namespace freecells {

class SparseCount;

// The reflected residues W + 1 - r for r in D, ascending, into the scratch: what
// shared_reflected reads.
void reflect_diagonals(SparseCount& sparse);

// #{r in D with lo <= r <= hi : (t0 - r) mod (W-1) in `against`}, for t0 - hi >= 0, with
// `against` ascending in [0, W - 1). One merge for each stretch of W - 1 values of t0 - r.
int64_t shared_reflected(const SparseCount& sparse, int64_t t0, int64_t lo, int64_t hi,
                         std::span<const uint32_t> against);

// The cells of column x in the lap of W + 1 rows from row lap_start + 1, of which rows_left
// rows lie on the board (all of the lap where rows_left >= W + 1), on D and on `against`:
// the r in D whose first row y0 of the lap (x + 1 - r for r <= x, x + W + 2 - r above) is at
// most rows_left. Its two segments of r, each by shared_reflected.
int64_t shared_in_lap(const SparseCount& sparse, int64_t x, int64_t lap_start, int64_t rows_left,
                      std::span<const uint32_t> against);

}  // namespace freecells
