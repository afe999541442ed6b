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

}  // namespace freecells
