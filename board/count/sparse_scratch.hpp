// The sparse count's storage (sparse_count.hpp), kept from case to case. Internal to
// board/count.
#pragma once

#include <cstdint>
#include <vector>

#include "board/count/residue_counts.hpp"
#include "board/sets/membership.hpp"

namespace freecells {

struct SparseScratch {
  // D and A ascending, where the sets are not sorted arrays of their own
  std::vector<uint32_t> diagonals;
  std::vector<uint32_t> antidiagonals;
  Membership on_columns;
  Membership on_diagonals;
  Membership on_antidiagonals;
  StepTwoWalks diagonal_walks;
  StepTwoWalks antidiagonal_walks;
  // merges: C ascending, and q1 - r for r in D, ascending
  std::vector<uint32_t> column_numbers;
  std::vector<uint32_t> diagonals_reflected;
  // through ranks: r >> 1 for the even and for the odd r in D, ascending
  std::vector<uint32_t> diagonal_halves[2];
  // through windows: each orbit's walk keys over A, then the first lap's keys below the
  // widest window again, raised by the period
  std::vector<uint32_t> walk_keys_lapped[2];
};

}  // namespace freecells
