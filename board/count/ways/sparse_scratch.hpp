// The ways' storage, kept from case to case so that repeated board sizes allocate nothing:
// the free residues along a column for the columns by windows (by_windows.cpp), and what the
// sparse count and its other ways keep (sparse_count.hpp). Held by CountScratch
// (count/count_scratch.hpp); internal to board/count.
#pragma once

#include <cstdint>
#include <vector>

#include "board/count/ways/residue_counts.hpp"
#include "board/sets/membership.hpp"

namespace freecells {

// The free residues along a column, repeated to its length.
struct ColumnWindowsScratch {
  std::vector<uint64_t> residue_base;
  std::vector<uint64_t> along_antidiagonals;
  std::vector<uint64_t> along_diagonals;
  std::vector<uint64_t> column_cells;
};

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
  // merged laps: the union of (A - 2j) mod (W - 1) over the laps j merged at once,
  // ascending; the values more than one of them holds, and how many more; room to build it in
  // (lapped_rotated also holds the lap counts' bytes, for each residue p < W - 1 the laps j with
  // (p + 2j) mod (W - 1) in A: no member of its own, so that the scratch's size and the heap's
  // layout stay as they were for the other ways, whose vector loops move with their data)
  std::vector<uint32_t> lapped_union;
  std::vector<uint32_t> lapped_repeats;
  std::vector<uint32_t> lapped_repeat_extra;
  std::vector<uint32_t> lapped_rotated;
  std::vector<uint32_t> lapped_spare;
  // lap counts: for each residue p < W - 1, the laps j with (p + 2j) mod (W - 1) in A
  // through ranks: r >> 1 for the even and for the odd r in D, ascending
  std::vector<uint32_t> diagonal_halves[2];
  RankIndex diagonal_halves_index[2];
  // through ranks: each orbit's walk keys over A (antidiagonal_walks), indexed
  RankIndex walk_keys_index[2];
  // through windows: each orbit's walk keys over A, then the first lap's keys below the
  // widest window again, raised by the period
  std::vector<uint32_t> walk_keys_lapped[2];
  RankIndex walk_keys_lapped_index[2];
};

}  // namespace freecells
