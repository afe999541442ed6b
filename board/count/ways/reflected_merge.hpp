// The merge that the column ways by merges share (merges.cpp, merged_laps.cpp): a column's
// cells on D, read as ascending antidiagonal residues, against a sorted list of antidiagonal
// residues. Internal to board/count/ways.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "board/count/ways/sparse_count.hpp"

namespace freecells {

// The reflected residues W + 1 - r for r in D, ascending, into the scratch: what the
// stretches below read.
void reflect_diagonals(SparseCount& sparse);

// The residues (t0 - r) mod (W-1) for r in D with lo <= r <= hi, t0 - hi >= 0, as ascending
// lists, one for each stretch of W - 1 values of t0 - r: the sum of count(list) over them.
// On a stretch, the residues t0 - k q2 - r are the reflected residues q1 - r (ascending as r
// falls) read with the offset t0 - k q2 - q1.
template <class Count>
int64_t sum_over_reflected_stretches(const SparseCount& sparse, int64_t t0, int64_t lo, int64_t hi,
                                     const Count& count) {
  if (lo > hi) return 0;
  assert(t0 - hi >= 0);
  const int64_t q1 = sparse.q1, q2 = sparse.q2;
  const std::span<const uint32_t> d = sparse.d;
  int64_t sum = 0;
  // t runs over [t0 - hi, t0 - lo]; the stretch [k q2, (k+1) q2) has residue t - k q2.
  for (int64_t k = (t0 - hi) / q2; k * q2 <= t0 - lo; ++k) {
    const int64_t r_lo = std::max(lo, t0 - (k + 1) * q2 + 1), r_hi = std::min(hi, t0 - k * q2);
    const uint32_t* first = std::lower_bound(d.data(), d.data() + d.size(), r_lo);
    const uint32_t* last = std::upper_bound(first, d.data() + d.size(), r_hi);
    // D's [first, last) are, reflected, the stretch of the reflected list from here:
    const uint32_t* reflected = sparse.s.diagonals_reflected.data() + (d.data() + d.size() - last);
    sum += count(SparseCount::shifted(reflected, reflected + (last - first), t0 - k * q2 - q1));
  }
  return sum;
}

// The cells of column x in the lap of W + 1 rows from row lap_start + 1, of which rows_left
// rows lie on the board (all of the lap where rows_left >= W + 1), on D: the r in D whose first
// row y0 of the lap (x + 1 - r for r <= x, x + W + 2 - r above) is at most rows_left. Its two
// segments of r, each as stretches above.
template <class Count>
int64_t sum_over_lap_stretches(const SparseCount& sparse, int64_t x, int64_t lap_start,
                               int64_t rows_left, const Count& count) {
  const int64_t w = sparse.w;
  // y0 = x + 1 - r <= rows_left for r >= x + 1 - rows_left, and y0 = x + W + 2 - r for
  // r >= x + W + 2 - rows_left.
  return sum_over_reflected_stretches(sparse, 2 * x + lap_start,
                                      std::max<int64_t>(0, x + 1 - rows_left), x, count) +
         sum_over_reflected_stretches(sparse, 2 * x + w + 1 + lap_start,
                                      std::max(x + 1, x + w + 2 - rows_left), w, count);
}

// #{r in D with lo <= r <= hi : (t0 - r) mod (W-1) in `against`}, for t0 - hi >= 0, with
// `against` ascending in [0, W - 1). One merge for each stretch.
int64_t shared_reflected(const SparseCount& sparse, int64_t t0, int64_t lo, int64_t hi,
                         std::span<const uint32_t> against);

// The cells of column x in a lap (as sum_over_lap_stretches) on D and on `against`.
int64_t shared_in_lap(const SparseCount& sparse, int64_t x, int64_t lap_start, int64_t rows_left,
                      std::span<const uint32_t> against);

}  // namespace freecells
